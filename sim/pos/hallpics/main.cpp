// make_hall_pictures: draws the demo restaurant's hall pictures and stores them as the POS server keeps them (an
// LZW-packed bitmap written as Base64) beside the restaurant's data file; prints the HallPlans section and the
// table items that go with them.
//
//   make_hall_pictures data/demo            writes data/demo/halls/*.b64 and prints the XML
//   make_hall_pictures data/demo --bmp DIR  also writes each picture as a plain .bmp into DIR, to look at
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "sim/pos/hallpics/DemoHalls.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--bmp")) {
    std::cerr << "usage: make_hall_pictures DATADIR [--bmp DIR]\n";
    return 2;
  }
  const std::filesystem::path dataDir = argv[1];
  const std::vector<demohalls::TDemoHall> halls = demohalls::DemoHalls();
  for (const demohalls::TDemoHall& hall : halls) {
    const std::vector<uint8_t> bmp = demohalls::HallBitmap(hall);
    if (!WriteFile(dataDir / hall.file, demohalls::PictureText(bmp) + "\n")) {
      std::cerr << "cannot write " << (dataDir / hall.file) << "\n";
      return 1;
    }
    if (argc == 4) {
      const std::filesystem::path bmpPath =
          std::filesystem::path(argv[3]) / std::filesystem::path(hall.file).filename().replace_extension(".bmp");
      if (!WriteFile(bmpPath, std::string(bmp.begin(), bmp.end()))) {
        std::cerr << "cannot write " << bmpPath << "\n";
        return 1;
      }
    }
  }
  std::cout << demohalls::HallPlansSection(halls) << "\n" << demohalls::TableItems(halls);
  return 0;
}
