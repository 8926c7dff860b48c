// The hall picture pipeline: Base64, bitmap decoding, LZW, JPEG; and the demo restaurant's stored pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "server/refdata/HallPictures.h"
#include "sim/pos/hallpics/DemoHalls.h"

namespace {

// Copies a string's characters as bytes for comparison with decoded output.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(Base64Test, DecodesAndEncodesTheStandardForm) {
  // The inputs cover each remainder of the length by three: two '=' for one spare byte, one for
  // two spare bytes, none for a whole group. "+/8=" checks the last two alphabet letters: 62, 63
  // and 60 give the bits 11111011 11111111, which are FB FF.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"Zg==", "f"},       {"Zm8=", "fo"},          {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"}, {"+/8=", "\xfb\xff"},
  };
  // Each pair is checked both ways, by decoding the text and by encoding the plain bytes.
  for (const auto& [text, plain] : cases) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(VQ7Base64ToBin(text, bytes)) << text;
    EXPECT_EQ(bytes, Bytes(plain)) << text;
    EXPECT_EQ(BinToBase64(Bytes(plain)), text);
  }
}

TEST(Base64Test, PassesOverLineBreaksAndRefusesWhatIsNotBase64) {
  std::vector<uint8_t> bytes;
  // CR and LF between groups are skipped.
  ASSERT_TRUE(VQ7Base64ToBin("Zm9v\r\nYmFy\n", bytes));
  EXPECT_EQ(bytes, Bytes("foobar"));
  // Refused inputs: a lone character, a length that is not a multiple of four, a character outside
  // the alphabet, data after padding, three pads, and padding first.
  for (const char* bad : {"Z", "Zm9vY", "Zm9v!mFy", "Zg==Zg==", "Zg===", "=Zg="}) {
    EXPECT_FALSE(VQ7Base64ToBin(bad, bytes)) << bad;
    // A refused input leaves bytes empty, even though it held foobar from the call above.
    EXPECT_TRUE(bytes.empty()) << bad;
  }
}

// A small picture with a different colour in every corner, so that flips and channel swaps show.
TRgbImage Corners(int32_t w, int32_t h) {
  // Pixels are RGB, three bytes each, with rows from the top. Everything starts mid grey (128),
  // and the corners get red, green, blue and yellow, clockwise from top-left except bottom-right
  // is yellow.
  TRgbImage image;
  image.Width = w;
  image.Height = h;
  image.Pixels.assign(static_cast<std::size_t>(w * h * 3), 128);
  auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = image.Pixels.data() + (y * w + x) * 3;
    p[0] = r, p[1] = g, p[2] = b;
  };
  set(0, 0, 255, 0, 0);
  set(w - 1, 0, 0, 255, 0);
  set(0, h - 1, 0, 0, 255);
  set(w - 1, h - 1, 255, 255, 0);
  return image;
}

TEST(BitmapTest, A24BitBitmapComesBackPixelForPixel) {
  // 5 pixels wide: rows padded from 15 to 16 bytes.
  const TRgbImage image = Corners(5, 3);
  const std::vector<uint8_t> bmp = EncodeBmp(image);
  // The size is 54 bytes of headers plus three rows of 16: five pixels take 15 bytes, and each row
  // is padded to a multiple of four.
  EXPECT_EQ(bmp.size(), 54u + 16u * 3u);
  TRgbImage back;
  std::string error;
  ASSERT_TRUE(DecodeBmp(bmp, back, error)) << error;
  EXPECT_EQ(back.Width, 5);
  EXPECT_EQ(back.Height, 3);
  // The decoder gives back the same top-down RGB layout the encoder was fed.
  EXPECT_EQ(back.Pixels, image.Pixels);
}

// A bitmap file written by hand: headers, optional palette or masks, and rows as given.
std::vector<uint8_t> HandBitmap(int32_t width, int32_t height, int bits, uint32_t compression,
                                const std::vector<uint8_t>& extra, const std::vector<uint8_t>& rows,
                                uint32_t colours = 0) {
  // Fills a 14-byte file header and a 40-byte info header at their fixed offsets: data offset at
  // 10, width at 18, height at 22, planes at 26, bits at 28, compression at 30 and colour count at
  // 46.
  std::vector<uint8_t> out(54, 0);
  auto put32 = [&](std::size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  auto put16 = [&](std::size_t at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
  out[0] = 'B';
  out[1] = 'M';
  put32(10, static_cast<uint32_t>(54 + extra.size()));
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  put16(26, 1);
  put16(28, static_cast<uint16_t>(bits));
  put32(30, compression);
  put32(46, colours);
  out.insert(out.end(), extra.begin(), extra.end());
  out.insert(out.end(), rows.begin(), rows.end());
  // The file size goes in last, once the palette and the rows have been appended.
  put32(2, static_cast<uint32_t>(out.size()));
  return out;
}

TEST(BitmapTest, DecodesTheBitmapFormsABackOfficeWrites) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> topLeft, topRight;  // RGB
  };
  // Palette entries are blue, green, red, zero.
  const std::vector<uint8_t> palette = {0, 0, 255, 0, 0, 255, 0, 0};
  const Case cases[] = {
      // 8 bits, two palette entries (red, green); bottom-up, so the second row is the top.
      {"8-bit palette", HandBitmap(2, 2, 8, 0, palette, {0, 0, 0, 0, 1, 0, 0, 0}, 2), {0, 255, 0}, {255, 0, 0}},
      // 4 bits: pixel 0 in the high nibble.
      {"4-bit palette", HandBitmap(2, 1, 4, 0, palette, {0x10, 0, 0, 0}, 2), {0, 255, 0}, {255, 0, 0}},
      // 1 bit: pixel 0 in the highest bit.
      {"1-bit palette", HandBitmap(2, 1, 1, 0, palette, {0x40, 0, 0, 0}, 2), {255, 0, 0}, {0, 255, 0}},
      // 24 bits top-down (negative height): the first row is the top.
      {"24-bit top-down", HandBitmap(1, -2, 24, 0, {}, {10, 20, 30, 0, 40, 50, 60, 0}), {30, 20, 10}, {30, 20, 10}},
      // 16 bits 5-5-5: pure red is 0x7C00.
      {"16-bit 555", HandBitmap(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}), {255, 0, 0}, {0, 0, 255}},
      // 16 bits with masks 5-6-5: pure green is 0x07E0.
      {"16-bit 565 masks", HandBitmap(1, 1, 16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0xE0, 0x07, 0, 0}),
       {0, 255, 0}, {0, 255, 0}},
      // 24 bits whose header names a colour count: there is no palette to read.
      {"24-bit with a colour count", HandBitmap(1, 1, 24, 0, {}, {7, 8, 9, 0}, 0xFFFFFFFF), {9, 8, 7}, {9, 8, 7}},
      // 32 bits, blue green red unused.
      {"32-bit", HandBitmap(1, 1, 32, 0, {}, {1, 2, 3, 0}), {3, 2, 1}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    TRgbImage image;
    std::string error;
    ASSERT_TRUE(DecodeBmp(c.file, image, error)) << c.name << ": " << error;
    EXPECT_EQ(std::vector<uint8_t>(image.Pixels.begin(), image.Pixels.begin() + 3), c.topLeft) << c.name;
    // The decoded image is top-down, so the top row's last pixel starts at (width - 1) * 3. With a
    // width of 1 this is the top-left pixel again.
    const std::size_t right = static_cast<std::size_t>(image.Width - 1) * 3;
    EXPECT_EQ(std::vector<uint8_t>(image.Pixels.begin() + right, image.Pixels.begin() + right + 3), c.topRight)
        << c.name;
  }
}

TEST(BitmapTest, RefusesWhatItCannotDecodeWhole) {
  const std::vector<uint8_t> good = EncodeBmp(Corners(8, 8));
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // The file is one byte short of its last row.
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<uint8_t> notBm = good;
  notBm[0] = 'X';
  std::vector<uint8_t> rle = good;
  rle[30] = 1;  // BI_RLE8
  std::vector<uint8_t> huge = good;
  const uint32_t side = 100000;
  // Writes a width of 100000 at offset 18.
  std::memcpy(huge.data() + 18, &side, 4);
  std::vector<uint8_t> farBits = good;
  const uint32_t offset = 0xFFFFFFF0u;
  // Sets a pixel data offset near the 32-bit limit, far past the file's end.
  std::memcpy(farBits.data() + 10, &offset, 4);
  const Case cases[] = {{"cut by one byte", cut},      {"no BM", notBm},      {"compressed", rle},
                        {"side out of range", huge},   {"bits past the end", farBits},
                        {"empty", {}},                 {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)}};
  for (const Case& c : cases) {
    TRgbImage image;
    std::string error;
    // Each file must be refused with an error text rather than decoded into a partial image.
    EXPECT_FALSE(DecodeBmp(c.file, image, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(JpegTest, AJpegAtQuality100DecodesToThePicturesSize) {
  const TRgbImage image = Corners(33, 17);
  std::vector<uint8_t> jpeg;
  std::string error;
  ASSERT_TRUE(EncodeJpeg(image, 100, jpeg, error)) << error;
  ASSERT_GT(jpeg.size(), 4u);
  // The output starts with FF D8, the start-of-image marker every JPEG begins with.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  TRgbImage back;
  ASSERT_TRUE(DecodeJpeg(jpeg, back, error)) << error;
  EXPECT_EQ(back.Width, 33);
  EXPECT_EQ(back.Height, 17);
  // Quality 100 keeps a flat area's colour within a step or two.
  EXPECT_NEAR(back.Pixels[(8 * 33 + 16) * 3], 128, 3);

  // Half a JPEG and three stray bytes must both be refused.
  std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
  EXPECT_FALSE(DecodeJpeg(cut, back, error));
  EXPECT_FALSE(DecodeJpeg(std::vector<uint8_t>{1, 2, 3}, back, error));
}

TEST(HallPictureTest, ThePosFormTurnsIntoABitmapAndAJpeg) {
  const std::vector<uint8_t> bmp = EncodeBmp(Corners(40, 30));
  // PackPictureText turns bitmap bytes into the POS text form. HallPictureFromText reverses it,
  // giving back the exact bitmap and a JPEG of the same size.
  const std::string text = PackPictureText(bmp);
  std::vector<uint8_t> gotBmp;
  std::vector<uint8_t> jpeg;
  std::string error;
  ASSERT_TRUE(HallPictureFromText(text, gotBmp, jpeg, error)) << error;
  EXPECT_EQ(gotBmp, bmp);
  TRgbImage decoded;
  ASSERT_TRUE(DecodeJpeg(jpeg, decoded, error)) << error;
  EXPECT_EQ(decoded.Width, 40);
  EXPECT_EQ(decoded.Height, 30);
}

TEST(HallPictureTest, APictureThatDoesNotDecodeGivesNothing) {
  const std::string good = PackPictureText(EncodeBmp(Corners(40, 30)));
  std::vector<uint8_t> packedText;
  // Packed bytes that unpack to something other than a bitmap.
  const std::string notABitmap = PackPictureText(std::vector<uint8_t>(500, 'x'));
  // Cutting at half the length, rounded down to a multiple of four, keeps the text valid Base64,
  // so that case fails after the Base64 step rather than in it.
  const std::string cases[] = {"not base64 at all!", good.substr(0, good.size() / 2 / 4 * 4), notABitmap, ""};
  for (const std::string& text : cases) {
    // Both outputs start non-empty, so the checks show that a failure clears them.
    std::vector<uint8_t> bmp{1};
    std::vector<uint8_t> jpeg{1};
    std::string error;
    EXPECT_FALSE(HallPictureFromText(text, bmp, jpeg, error)) << text.substr(0, 20);
    EXPECT_TRUE(bmp.empty());
    EXPECT_TRUE(jpeg.empty());
  }
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stored demo pictures are what the generator draws, and the restaurant places the tables where it drew them.
TEST(DemoHallsTest, TheStoredPicturesAndPlacesAreTheGeneratorsOwn) {
  const std::vector<demohalls::TDemoHall> halls = demohalls::DemoHalls();
  // The generator draws three halls, each stored in the demo data folder under hall.file.
  ASSERT_EQ(halls.size(), 3u);
  for (const demohalls::TDemoHall& hall : halls) {
    const std::string text = ReadText(std::string(T7_DEMO_DATA) + "/" + hall.file);
    std::vector<uint8_t> bmp;
    std::vector<uint8_t> jpeg;
    std::string error;
    ASSERT_TRUE(HallPictureFromText(text, bmp, jpeg, error)) << hall.file << ": " << error;
    // Each stored picture must decode to exactly the bitmap the generator draws now.
    EXPECT_EQ(bmp, demohalls::HallBitmap(hall)) << hall.file << ": run make_hall_pictures again";
  }

  pugi::xml_document data;
  ASSERT_TRUE(data.load_file(T7_DEMO_DATA "/restaurant.xml"));
  pugi::xml_document expected;
  // The generated section is wrapped in <R> so that it parses as one document.
  ASSERT_TRUE(expected.load_string(("<R>" + demohalls::HallPlansSection(halls) + "</R>").c_str()));
  std::ostringstream stored, drawn;
  // Both sides are printed raw, without indentation, so only elements, attributes and text are
  // compared.
  data.child("Restaurant").child("HallPlans").print(stored, "", pugi::format_raw);
  expected.child("R").child("HallPlans").print(drawn, "", pugi::format_raw);
  EXPECT_EQ(stored.str(), drawn.str());
}

}  // namespace
