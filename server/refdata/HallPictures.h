// Hall pictures on their way from the POS server to a handheld: Base64 text of an LZW-packed device-independent
// bitmap file, unpacked, checked by decoding it, and turned once into a JPEG file that any image viewer opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Standard Base64 (RFC 4648 alphabet, "=" padding). Blanks and line breaks between the characters are passed
// over. False, with `bytes` emptied, for any other character or a text that ends in the middle of a group.
bool VQ7Base64ToBin(std::string_view text, std::vector<uint8_t>& bytes);
// The Base64 text of `bytes`, in one line.
std::string BinToBase64(const uint8_t* bytes, std::size_t size);
inline std::string BinToBase64(const std::vector<uint8_t>& bytes) { return BinToBase64(bytes.data(), bytes.size()); }

// A picture as 8-bit red, green, blue triples, rows from the top.
struct TRgbImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;  // Width * Height * 3 bytes
};

// The largest picture the server takes from a bitmap: side and pixel count.
inline constexpr int32_t kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = 64LL * 1024 * 1024;
// The most bytes a packed picture may unpack to; a larger one is refused rather than filling memory.
inline constexpr std::size_t kMaxUnpackedPicture = 256u * 1024 * 1024;

// Decodes a bitmap file (BITMAPFILEHEADER, then a BITMAPINFOHEADER or a later header; 1, 4, 8, 16, 24 or 32 bits
// per pixel, uncompressed or with bit-field masks; rows bottom-up or top-down). False, with the reason in `error`,
// for anything else and for bits that do not lie wholly inside the file.
bool DecodeBmp(const uint8_t* bytes, std::size_t size, TRgbImage& image, std::string& error);
inline bool DecodeBmp(const std::vector<uint8_t>& bytes, TRgbImage& image, std::string& error) {
  return DecodeBmp(bytes.data(), bytes.size(), image, error);
}
// A 24-bit bottom-up bitmap file of the picture.
std::vector<uint8_t> EncodeBmp(const TRgbImage& image);

// A baseline JPEG of the picture through libjpeg, at the given quality (the hall pictures use 100).
bool EncodeJpeg(const TRgbImage& image, int quality, std::vector<uint8_t>& jpeg, std::string& error);
// Decodes a JPEG through libjpeg; false for bytes libjpeg cannot decode whole.
bool DecodeJpeg(const uint8_t* bytes, std::size_t size, TRgbImage& image, std::string& error);
inline bool DecodeJpeg(const std::vector<uint8_t>& bytes, TRgbImage& image, std::string& error) {
  return DecodeJpeg(bytes.data(), bytes.size(), image, error);
}

// LZW-unpacks a packed picture (the format of the POS transport), refusing one that is cut short, malformed, or
// that unpacks to more than kMaxUnpackedPicture bytes.
bool UnPackPicture(const std::vector<uint8_t>& packed, std::vector<uint8_t>& bytes, std::string& error);
// The POS server's form of a picture: the bitmap file LZW-packed and written as Base64.
std::string PackPictureText(const std::vector<uint8_t>& bmp);

// The whole way from the POS server's text to the two files' contents: Base64, LZW, a bitmap that decodes, and
// its JPEG at quality 100. False, with the reason, when any step fails; then nothing of the picture is usable.
bool HallPictureFromText(std::string_view text, std::vector<uint8_t>& bmp, std::vector<uint8_t>& jpeg,
                         std::string& error);
