// Menu files as a server might send them, whatever they hold: the input is cut into MENU7.TXT, MODI7.TXT,
// MODSC7.TXT and a small XML file. The model loads or refuses them without reading or writing outside its buffers,
// its availability walk ends whatever the folders hold, and the tag scanner stays inside its file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "client/core/MenuModel.h"
#include "client/core/TextFile.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("fuzz_menu_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
  }();
  return folder;
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream(Folder() + name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Parts separated by "\x01\x02"; missing parts are empty files.
  const char* names[] = {"MENU7.TXT", "MODI7.TXT", "MODSC7.TXT", "scan.xml"};
  for (const char* name : names) {
    const std::size_t cut = input.find("\x01\x02");
    WriteFile(name, input.substr(0, cut));
    input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 2);
  }

  CMenuModel menu;
  if (menu.LoadFilesFrom(Folder())) {
    PriceList dishes, modifiers;
    for (const CMenuItem& item : menu.Items())
      if (item.ident && item.ident % 2) dishes.emplace_back(item.ident, 100);
    for (const CModifier& m : menu.Modifiers())
      if (m.ident && m.ident % 2) modifiers.emplace_back(m.ident, 10);
    menu.ApplyPrices(dishes, modifiers);
    for (const CMenuItem& item : menu.Items()) {
      if (!item.ident) continue;
      if (menu.FindItem(item.ident) == nullptr) std::abort();
      int available = 0;
      menu.GetGroupChildren(item.ident, available);
      menu.SchemeRequiresChoice(item.scheme);
      menu.SchemeAllowsWithoutChoice(item.scheme);
    }
  }

  CFileBuffer file(Folder() + "scan.xml");
  const char attributes[3][CTagScanner::kNameSize] = {"Name", "Top", "Code"};
  CTagScanner scanner(&file, "Pos", attributes, 3);
  for (int n = 0; scanner.ElementExtent() && n < 10000; ++n) {
    if (scanner.ElementStart() + scanner.ElementExtent() > file.size) std::abort();
    char value[20];
    for (int i = 0; i < 3; ++i) scanner.GetAttribute(i, value, sizeof value);
    scanner.FindNext();
  }
  return 0;
}
