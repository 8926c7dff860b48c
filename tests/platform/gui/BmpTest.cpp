// The BMP reader: the depths and headers it reads, and files it refuses without reading outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/gui/Dib.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

using namespace gui;

namespace {

void Put16(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void Put32(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A BMP file with a 40-byte header, the palette given and the pixel bytes given (rows already padded).
std::vector<unsigned char> Bmp(int width, int height, int bpp, std::vector<unsigned> palette,
                               std::vector<unsigned char> pixels, unsigned compression = 0) {
  std::size_t offset = 14 + 40 + palette.size() * 4;
  std::vector<unsigned char> b(offset + pixels.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, unsigned(b.size()));
  Put32(b, 10, unsigned(offset));
  Put32(b, 14, 40);
  Put32(b, 18, unsigned(width));
  Put32(b, 22, unsigned(height));
  Put16(b, 26, 1);
  Put16(b, 28, unsigned(bpp));
  Put32(b, 30, compression);
  Put32(b, 34, unsigned(pixels.size()));
  Put32(b, 46, unsigned(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + i * 4, palette[i]);
  std::copy(pixels.begin(), pixels.end(), b.begin() + std::ptrdiff_t(offset));
  return b;
}

TEST(BmpTest, Reads24BitRowsBottomUp) {
  // 2 x 2: bottom row red, green; top row blue, white. Rows pad to 4 bytes.
  auto file = Bmp(2, 2, 24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0});
  DecodedBitmap out;
  std::string error;
  ASSERT_TRUE(DecodeBmp(file.data(), file.size(), &out, &error)) << error;
  EXPECT_EQ(out.width, 2);
  EXPECT_EQ(out.height, 2);
  EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}));
}

TEST(BmpTest, ReadsPalettesOfOneFourAndEightBits) {
  auto mono = Bmp(3, 1, 1, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0});  // 1 0 1
  DecodedBitmap out;
  ASSERT_TRUE(DecodeBmp(mono.data(), mono.size(), &out));
  EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0xFFFFFF, 0x000000, 0xFFFFFF}));
  auto four = Bmp(2, 1, 4, {0x000000, 0x112233}, {0x10, 0, 0, 0});
  ASSERT_TRUE(DecodeBmp(four.data(), four.size(), &out));
  EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0x112233, 0x000000}));
  auto eight = Bmp(1, 1, 8, {0, 0, 0x445566}, {2, 0, 0, 0});
  ASSERT_TRUE(DecodeBmp(eight.data(), eight.size(), &out));
  EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0x445566}));
}

TEST(BmpTest, ReadsRunLengthEightBits) {
  // Three pixels of colour 1, end of line, then an absolute run of three on the next line, end of bitmap.
  auto file = Bmp(3, 2, 8, {0x000000, 0xFF0000}, {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1}, 1);
  DecodedBitmap out;
  std::string error;
  ASSERT_TRUE(DecodeBmp(file.data(), file.size(), &out, &error)) << error;
  // Stored bottom-up: the first line is the bottom row.
  EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0xFF0000, 0, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}));
}

struct Broken {
  const char* what;
  std::function<void(std::vector<unsigned char>&)> damage;
};

class BrokenBmpTest : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenBmpTest, IsRefusedWithAReason) {
  auto file = Bmp(4, 4, 24, {}, std::vector<unsigned char>(48, 0x80));
  GetParam().damage(file);
  DecodedBitmap out;
  std::string error;
  EXPECT_FALSE(DecodeBmp(file.data(), file.size(), &out, &error));
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenBmpTest,
    ::testing::Values(
        Broken{"no signature", [](auto& b) { b[0] = 'X'; }},
        Broken{"cut inside the header", [](auto& b) { b.resize(30); }},
        Broken{"pixel offset past the end", [](auto& b) { Put32(b, 10, 100000); }},
        Broken{"header size past the end", [](auto& b) { Put32(b, 14, 5000); }},
        Broken{"pixels shorter than the picture", [](auto& b) { b.resize(b.size() - 10); }},
        Broken{"width far too large", [](auto& b) { Put32(b, 18, 0x7FFFFFFF); }},
        Broken{"height of the most negative number", [](auto& b) { Put32(b, 22, 0x80000000u); }},
        Broken{"zero width", [](auto& b) { Put32(b, 18, 0); }},
        Broken{"unknown depth", [](auto& b) { Put16(b, 28, 7); }},
        Broken{"unknown compression", [](auto& b) { Put32(b, 30, 9); }}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(BmpTest, RunLengthDataThatRunsOffThePictureStopsAtItsEdge) {
  // A run longer than the row and deltas past the bottom must not write outside the picture.
  auto file = Bmp(2, 2, 8, {0, 0xFFFFFF}, {200, 1, 0, 2, 50, 50, 255, 1, 0, 1}, 1);
  DecodedBitmap out;
  EXPECT_TRUE(DecodeBmp(file.data(), file.size(), &out));
  EXPECT_EQ(out.pixels.size(), 4u);
}

TEST(BmpTest, BitmapsLoadByResourceNumberFromTheResourceFolder) {
  auto dir = std::filesystem::path(::testing::TempDir()) / "gui_resources";
  std::filesystem::create_directories(dir / "Glintpack");
  auto file = Bmp(2, 1, 24, {}, {0, 0, 255, 255, 0, 0, 0, 0});
  for (auto path : {dir / "303.bmp", dir / "Glintpack" / "105.bmp"}) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  test::Driver driver(480, 640, 32, dir.string());
  HBITMAP bmp = LoadBitmap(GetModuleHandle(nullptr), 303);
  ASSERT_NE(bmp, nullptr);
  BITMAP info;
  ASSERT_TRUE(GetObject(bmp, sizeof(info), &info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(LoadBitmap(GetModuleHandle(nullptr), 304), nullptr);
  HINSTANCE pictures = LoadResourceLibrary(u"Glintpack.dll");
  ASSERT_NE(pictures, nullptr);
  HBITMAP picture = LoadBitmap(pictures, 105);
  EXPECT_NE(picture, nullptr);
  EXPECT_EQ(LoadBitmap(pictures, 106), nullptr);
  EXPECT_EQ(LoadResourceLibrary(u"Missing.dll"), nullptr);
  DeleteObject(bmp);
  DeleteObject(picture);
  FreeResourceLibrary(pictures);
}

}  // namespace

namespace {

TEST(BmpTest, TinyCompressedFileCannotAskForAHugePicture) {
  // 30000 x 30000 pixels in a few bytes of run-length data: refused before anything that size is made.
  auto file = Bmp(30000, 30000, 8, {0, 0xFFFFFF}, {0, 1}, 1);
  DecodedBitmap out;
  std::string error;
  EXPECT_FALSE(DecodeBmp(file.data(), file.size(), &out, &error));
  EXPECT_EQ(error, "bitmap size out of range");
}


TEST(BmpTest, RunLengthPictureIsBoundedByWhatItsDataCanReach) {
  // 892 x 23,309 pixels declared by 31 bytes of run-length data: refused at once.
  std::vector<unsigned char> few = {4, 1, 0, 0, 0, 2, 0, 200};
  few.resize(30, 0);
  few.push_back(1);
  auto huge = Bmp(892, 23309, 8, {0, 0xFFFFFF}, few, 1);
  DecodedBitmap out;
  std::string error;
  EXPECT_FALSE(DecodeBmp(huge.data(), huge.size(), &out, &error));
  EXPECT_EQ(error, "run-length data is too short for the picture");

  // A 148-byte file whose deltas do reach all of its 5,600 rows, 5,700 pixels wide: 32 million pixels from 86 bytes
  // that can stand for at most 255 pixels each is refused too, before anything its size is made.
  std::vector<unsigned char> deltas;
  for (int i = 0; i < 21; ++i) deltas.insert(deltas.end(), {0, 2, 0, 255});
  deltas.insert(deltas.end(), {0, 1});
  auto wide = Bmp(5700, 5600, 8, {0, 0xFFFFFF}, deltas, 1);
  ASSERT_EQ(wide.size(), 148u);
  EXPECT_FALSE(DecodeBmp(wide.data(), wide.size(), &out, &error));
  EXPECT_EQ(error, "run-length data is too short for the picture");
  BITMAPINFOHEADER header;
  header.biWidth = 5700;
  header.biHeight = 5600;
  header.biBitCount = 8;
  header.biCompression = BI_RLE8;
  EXPECT_EQ(core::DecodeDib(header, nullptr, 0, deltas.data(), deltas.size(), nullptr), nullptr);

  // A tall picture whose data reaches its rows by deltas is read.
  auto tall = Bmp(4, 300, 8, {0, 0xFFFFFF}, {2, 1, 0, 2, 0, 255, 0, 2, 0, 44, 0, 1}, 1);
  ASSERT_TRUE(DecodeBmp(tall.data(), tall.size(), &out, &error)) << error;
  EXPECT_EQ(out.pixels.size(), 1200u);
}
}  // namespace
