// Base64, bitmap and JPEG handling of the hall pictures.
#include "server/refdata/HallPictures.h"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Pack.h"
#include "common/Stream.h"

// ---- Base64 ----

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time: maps each byte value to its 6-bit value in the alphabet, and every byte
// outside it to -1, which the decoder takes as invalid.
constexpr std::array<int8_t, 256> Base64Values() {
  std::array<int8_t, 256> values{};
  for (auto& v : values) v = -1;
  for (int i = 0; i < 64; ++i) values[static_cast<uint8_t>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
  return values;
}

constexpr std::array<int8_t, 256> kBase64Values = Base64Values();

// Only these four whitespace characters are skipped between Base64 characters; any other byte
// outside the alphabet fails the decode.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Decodes the text with or without '=' padding. On any failure `bytes` is left empty and false
// returned; empty or all-blank text gives true with no bytes.
bool VQ7Base64ToBin(std::string_view text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  int inGroup = 0;
  int padding = 0;
  for (const char c : text) {
    if (IsBlank(c)) continue;
    // '=' is only counted here; its place is checked by the test below, which fails any data
    // character after it, and by the totals after the loop.
    if (c == '=') {
      ++padding;
      continue;
    }
    const int8_t value = kBase64Values[static_cast<uint8_t>(c)];
    // A character after padding, or one outside the alphabet, makes the text no Base64.
    if (value < 0 || padding > 0) {
      bytes.clear();
      return false;
    }
    // Four 6-bit values fill 24 bits that become three bytes: "TWFu" gives 19, 22, 5, 46, so the
    // group is 0x4D616E and the bytes 0x4D, 0x61, 0x6E.
    group = group << 6 | static_cast<uint32_t>(value);
    if (++inGroup == 4) {
      bytes.push_back(static_cast<uint8_t>(group >> 16));
      bytes.push_back(static_cast<uint8_t>(group >> 8));
      bytes.push_back(static_cast<uint8_t>(group));
      group = 0;
      inGroup = 0;
    }
  }
  // One leftover character holds only 6 bits, too few for a byte. With padding, characters and '='
  // must make a whole group of four: "QQ==" passes and "QQ=" fails. Without padding, 2 or 3
  // leftover characters are accepted.
  if (inGroup == 1 || padding > 2 || (padding > 0 && inGroup + padding != 4)) {
    bytes.clear();
    return false;
  }
  // Two leftover characters hold 12 bits; the top 8 are one byte and the low 4 are dropped. "QQ"
  // gives 16, 16, so the group is 0x410 and the byte 0x41.
  if (inGroup == 2) bytes.push_back(static_cast<uint8_t>(group >> 4));
  // Three leftover characters hold 18 bits: two bytes from bits 17 to 10 and 9 to 2, with the low
  // 2 bits dropped.
  if (inGroup == 3) {
    bytes.push_back(static_cast<uint8_t>(group >> 10));
    bytes.push_back(static_cast<uint8_t>(group >> 2));
  }
  return true;
}

// Each three bytes become four characters. A tail of one or two bytes is padded with '=' to a full
// group of four. Zero bytes give an empty string.
std::string BinToBase64(const uint8_t* bytes, std::size_t size) {
  std::string text;
  text.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kBase64Alphabet[group >> shift & 63]);
  }
  if (i < size) {
    const bool two = i + 1 < size;
    // A missing byte counts as zero. The single byte 0x41 gives the group 0x410000, which is
    // written as "QQ==".
    const uint32_t group = uint32_t{bytes[i]} << 16 | (two ? uint32_t{bytes[i + 1]} << 8 : 0);
    text.push_back(kBase64Alphabet[group >> 18 & 63]);
    text.push_back(kBase64Alphabet[group >> 12 & 63]);
    text.push_back(two ? kBase64Alphabet[group >> 6 & 63] : '=');
    text.push_back('=');
  }
  return text;
}

// ---- bitmaps ----

namespace {

// Sizes of the BMP file header, the 12-byte core header and the 40-byte info header, and the
// uncompressed and bit-field compression codes.
constexpr std::size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Little-endian reads and writes. The readers never check bounds, so callers must make sure the
// bytes exist first.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct TChannel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  // A zero mask leaves max at 0, so Of gives 0 for that channel, whatever the pixel.
  explicit TChannel(uint32_t m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
  }
  // Moves the channel's bits down to zero, then scales them to 0..255. With the 5-bit red mask
  // 0x7C00, shift is 10 and max 31, so a value of 16 becomes 16*255/31 = 131.
  uint8_t Of(uint32_t pixel) const {
    if (max == 0) return 0;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255u / max);
  }
};

// Where the parts of a bitmap lie, as byte offsets from the start of the file. stride is the bytes
// per stored row, padding included.
struct TBmpLayout {
  int32_t width = 0;
  int32_t height = 0;  // always positive here
  bool topDown = false;
  int bits = 0;
  uint32_t compression = kBiRgb;
  std::array<uint32_t, 3> masks{};  // red, green, blue
  std::size_t paletteAt = 0;
  std::size_t paletteEntrySize = 4;
  int paletteCount = 0;
  std::size_t bitsAt = 0;
  std::size_t stride = 0;
};

// Sets the reason and returns false, so each check can fail in one line.
bool Fail(std::string& error, const char* why) {
  error = why;
  return false;
}

bool ReadLayout(const uint8_t* b, std::size_t size, TBmpLayout& l, std::string& error) {
  // This size check makes the 14-byte file header and the 12 bytes of a core header readable
  // before any field is read.
  if (size < kFileHeaderSize + kCoreHeaderSize || b[0] != 'B' || b[1] != 'M') return Fail(error, "not a bitmap file");
  l.bitsAt = U32(b + 10);
  const uint8_t* h = b + kFileHeaderSize;
  const uint32_t headerSize = U32(h);
  // A 12-byte core header has 16-bit width and height, which are never negative, so its rows are
  // always bottom-up, and it has 3-byte palette entries. Any other header size is read as an info
  // header of at least 40 bytes.
  if (headerSize == kCoreHeaderSize) {
    l.width = U16(h + 4);
    l.height = U16(h + 6);
    l.bits = U16(h + 10);
    l.paletteEntrySize = 3;
  } else {
    if (headerSize < kInfoHeaderSize || size < kFileHeaderSize + headerSize) return Fail(error, "bitmap header cut short");
    l.width = static_cast<int32_t>(U32(h + 4));
    const int32_t height = static_cast<int32_t>(U32(h + 8));
    // INT32_MIN has no positive counterpart in int32_t, so negating it below would overflow.
    if (height == INT32_MIN) return Fail(error, "bitmap height out of range");
    l.topDown = height < 0;
    l.height = height < 0 ? -height : height;
    l.bits = U16(h + 14);
    l.compression = U32(h + 16);
    // Capped at 256, the number of entries DecodeBmp's palette array holds.
    l.paletteCount = static_cast<int>(std::min<uint32_t>(U32(h + 32), 256));
  }
  // The plane count lies at offset 8 in a core header and at offset 12 in an info header.
  if (U16(h + (headerSize == kCoreHeaderSize ? 8 : 12)) != 1) return Fail(error, "bitmap with more than one plane");
  // The pixel count is multiplied in 64 bits, so two sides that each pass cannot overflow it.
  if (l.width <= 0 || l.height <= 0 || l.width > kMaxPictureSide || l.height > kMaxPictureSide ||
      int64_t{l.width} * l.height > kMaxPicturePixels)
    return Fail(error, "bitmap size out of range");
  if (l.compression != kBiRgb && l.compression != kBiBitfields) return Fail(error, "compressed bitmap");
  switch (l.bits) {
    case 1: case 4: case 8: case 24: break;
    case 16: case 32: break;
    default: return Fail(error, "unsupported bits per pixel");
  }
  if (l.compression == kBiBitfields && l.bits != 16 && l.bits != 32) return Fail(error, "bit fields need 16 or 32 bits");

  std::size_t after = kFileHeaderSize + headerSize;
  if (l.compression == kBiBitfields) {
    // An info header of 40 bytes keeps the masks after it; the later headers hold them at the same place.
    if (headerSize == kInfoHeaderSize) after += 12;
    // The three masks are read at offset 40 of the header, whatever the header's size, so those 12
    // bytes must lie inside the file.
    if (size < kFileHeaderSize + kInfoHeaderSize + 12) return Fail(error, "bitmap masks cut short");
    const uint8_t* m = h + kInfoHeaderSize;
    l.masks = {U32(m), U32(m + 4), U32(m + 8)};
  } else if (l.bits == 16) {
    // Uncompressed 16- and 32-bit pixels use fixed masks: 5 bits each for 16-bit pixels and 8 bits
    // each for 32-bit pixels.
    l.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (l.bits == 32) {
    l.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  }
  // Only pictures of 8 bits or fewer use a palette; a colour count in a deeper picture's header is a hint to
  // display hardware, not a table in the file.
  if (l.bits > 8) l.paletteCount = 0;
  if (l.bits <= 8) {
    // A count of zero means a full palette of 2^bits entries, so an 8-bit picture gets 256.
    if (l.paletteCount == 0) l.paletteCount = 1 << l.bits;
    l.paletteAt = after;
    if (l.paletteAt + static_cast<std::size_t>(l.paletteCount) * l.paletteEntrySize > size)
      return Fail(error, "bitmap palette cut short");
  }
  // Rows are padded to whole 4-byte words. At width 3 and 24 bits, (72 + 31) / 32 * 4 gives 12
  // bytes per row: 9 bytes of pixels and 3 of padding.
  l.stride = (static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.bits) + 31) / 32 * 4;
  // Dividing instead of multiplying stride by height cannot overflow. stride is never zero,
  // because width and bits are both at least 1. An offset below 26 would put the pixels inside the
  // headers.
  if (l.bitsAt < kFileHeaderSize + kCoreHeaderSize || l.bitsAt > size ||
      (size - l.bitsAt) / l.stride < static_cast<std::size_t>(l.height))
    return Fail(error, "bitmap bits cut short");
  return true;
}

}  // namespace

// Fills `image` with RGB pixels, 3 bytes each, top row first. The image is reset first, so it
// stays empty on any failure.
bool DecodeBmp(const uint8_t* bytes, std::size_t size, TRgbImage& image, std::string& error) {
  image = {};
  TBmpLayout l;
  if (!ReadLayout(bytes, size, l, error)) return false;

  std::array<std::array<uint8_t, 3>, 256> palette{};
  for (int i = 0; i < l.paletteCount; ++i) {
    const uint8_t* e = bytes + l.paletteAt + static_cast<std::size_t>(i) * l.paletteEntrySize;
    // Palette entries are stored blue, green, red, and are turned around to RGB here.
    palette[static_cast<std::size_t>(i)] = {e[2], e[1], e[0]};
  }
  const TChannel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]);

  image.Width = l.width;
  image.Height = l.height;
  image.Pixels.resize(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * 3);
  for (int32_t y = 0; y < l.height; ++y) {
    // A bottom-up file stores the top row last, so output row y comes from stored row height-1-y.
    const int32_t sourceRow = l.topDown ? y : l.height - 1 - y;
    const uint8_t* row = bytes + l.bitsAt + static_cast<std::size_t>(sourceRow) * l.stride;
    uint8_t* out = image.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width) * 3;
    for (int32_t x = 0; x < l.width; ++x, out += 3) {
      switch (l.bits) {
        case 1: case 4: case 8: {
          const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(l.bits);
          // Small pixels are packed from the most significant bit down. At 4 bits and x = 3, bit
          // 12 lies in byte 1 with a shift of 8-4-4 = 0, so the pixel is the low nibble.
          const unsigned index = (row[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
          // An index past the palette is black, as the palette is filled with zeros.
          std::memcpy(out, palette[index].data(), 3);
          break;
        }
        case 16: {
          const uint32_t p = U16(row + 2 * x);
          out[0] = red.Of(p), out[1] = green.Of(p), out[2] = blue.Of(p);
          break;
        }
        case 24:
          // 24-bit pixels are stored blue, green, red.
          out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
          break;
        case 32: {
          const uint32_t p = U32(row + 4 * x);
          out[0] = red.Of(p), out[1] = green.Of(p), out[2] = blue.Of(p);
          break;
        }
      }
    }
  }
  return true;
}

// Writes an uncompressed, bottom-up, 24-bit bitmap with a 40-byte info header. The pixels must
// hold Width*Height*3 bytes.
std::vector<uint8_t> EncodeBmp(const TRgbImage& image) {
  // Rows are padded to 4 bytes: a width of 5 needs 15 bytes, stored as 16.
  const std::size_t stride = (static_cast<std::size_t>(image.Width) * 3 + 3) / 4 * 4;
  const std::size_t bitsSize = stride * static_cast<std::size_t>(image.Height);
  std::vector<uint8_t> out;
  out.reserve(kFileHeaderSize + kInfoHeaderSize + bitsSize);
  out.push_back('B');
  out.push_back('M');
  // The file size, two reserved zero words, then the pixel offset 54 and the info header that
  // starts there.
  Put32(out, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + bitsSize));
  Put32(out, 0);
  Put32(out, kFileHeaderSize + kInfoHeaderSize);
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<uint32_t>(image.Width));
  Put32(out, static_cast<uint32_t>(image.Height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, kBiRgb);
  Put32(out, static_cast<uint32_t>(bitsSize));
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  // Zero colours used and zero important colours, as a 24-bit picture has no palette.
  Put32(out, 0);
  Put32(out, 0);
  // A positive height means bottom-up, so the last image row is written first.
  for (int32_t y = image.Height - 1; y >= 0; --y) {
    const uint8_t* row = image.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) * 3;
    for (int32_t x = 0; x < image.Width; ++x) {
      out.push_back(row[3 * x + 2]);
      out.push_back(row[3 * x + 1]);
      out.push_back(row[3 * x]);
    }
    for (std::size_t pad = static_cast<std::size_t>(image.Width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

// ---- JPEG ----

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the caller's setjmp.
struct TJpegError {
  // mgr stays the first member, because JpegErrorExit casts the library's pointer to it back to
  // the whole structure.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->text);
  std::longjmp(err->jump, 1);
}

// Warning and trace messages are dropped rather than printed.
void JpegSilent(j_common_ptr, int) {}

void InitJpegError(TJpegError& err) {
  jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegSilent;
  err.text[0] = 0;
}

}  // namespace

// Compresses the RGB pixels into `jpeg` at the given quality. Fails first when the size does not
// match the pixel count; any library error ends up in the setjmp branch.
bool EncodeJpeg(const TRgbImage& image, int quality, std::vector<uint8_t>& jpeg, std::string& error) {
  jpeg.clear();
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 3)
    return Fail(error, "no picture to encode");
  jpeg_compress_struct cinfo{};
  TJpegError err;
  InitJpegError(err);
  cinfo.err = &err.mgr;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // setjmp returns nonzero only when JpegErrorExit jumps back. The compressor and any output
  // buffer are freed there, and the library's message becomes the error.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    error = std::string("JPEG: ") + err.text;
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(image.Width);
  cinfo.image_height = static_cast<JDIMENSION>(image.Height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE keeps the quantisation values within baseline limits.
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(image.Width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    // The library takes non-const rows but only reads them; next_scanline gives the row it wants
    // next.
    JSAMPROW row = const_cast<JSAMPROW>(image.Pixels.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The output comes from the library's own allocation; it is copied out, then freed with free.
  jpeg.assign(out, out + outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return true;
}

// Decodes into RGB pixels, top row first. The image is cleared on every failure path.
bool DecodeJpeg(const uint8_t* bytes, std::size_t size, TRgbImage& image, std::string& error) {
  image = {};
  if (size == 0) return Fail(error, "no JPEG bytes");
  jpeg_decompress_struct cinfo{};
  TJpegError err;
  InitJpegError(err);
  cinfo.err = &err.mgr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    image = {};
    error = std::string("JPEG: ") + err.text;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Asks for RGB output; this must be set after the header is read and before decompression
  // starts.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  // Anything the library cannot give as three components, or any picture wider or taller than
  // kMaxPictureSide, is refused before its pixels are allocated.
  if (cinfo.output_components != 3 || cinfo.output_width > static_cast<JDIMENSION>(kMaxPictureSide) ||
      cinfo.output_height > static_cast<JDIMENSION>(kMaxPictureSide)) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(error, "JPEG of an unexpected form");
  }
  image.Width = static_cast<int32_t>(cinfo.output_width);
  image.Height = static_cast<int32_t>(cinfo.output_height);
  const std::size_t stride = static_cast<std::size_t>(image.Width) * 3;
  image.Pixels.resize(stride * static_cast<std::size_t>(image.Height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.Pixels.data() + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  // A stream that ended early is completed by libjpeg with a warning; such a picture is not whole.
  const bool whole = err.mgr.num_warnings == 0;
  jpeg_destroy_decompress(&cinfo);
  if (!whole) {
    image = {};
    return Fail(error, "JPEG data cut short or corrupt");
  }
  return true;
}

// ---- packing ----

namespace {

// A memory stream that takes no more than a set number of bytes, so a malicious packed stream cannot fill memory.
class TCappedMemoryStream : public MemoryStream {
 public:
  explicit TCappedMemoryStream(std::size_t cap) : m_cap(cap) {}
  // Passes on at most the room left under the cap. With a cap of 100 and 90 bytes stored, a write
  // of 20 passes only 10.
  size_t Write(const void* buffer, size_t count) override {
    const auto size = static_cast<std::size_t>(Size());
    const std::size_t room = size < m_cap ? m_cap - size : 0;
    return MemoryStream::Write(buffer, std::min(count, room));
  }

 private:
  std::size_t m_cap;
};

}  // namespace

// A write error from UnPack is taken as the unpacked bytes reaching kMaxUnpackedPicture; any other
// result but PACK_OK is taken as a cut-short or malformed stream.
bool UnPackPicture(const std::vector<uint8_t>& packed, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  MemoryStream source(packed.data(), packed.size());
  TCappedMemoryStream dest(kMaxUnpackedPicture);
  const int32_t result = UnPack(source, dest);
  if (result == PACK_WRITE_ERROR) return Fail(error, "packed picture unpacks to too many bytes");
  if (result != PACK_OK) return Fail(error, "packed picture cut short or malformed");
  bytes = dest.TakeBytes();
  return true;
}

// The opposite of the unpack path: packs the bitmap bytes, then gives them as Base64 text.
std::string PackPictureText(const std::vector<uint8_t>& bmp) {
  MemoryStream source(bmp.data(), bmp.size());
  MemoryStream packed;
  Pack(source, packed);
  return BinToBase64(packed.Bytes());
}

// Base64 text, then unpacking, then a bitmap decode that checks the file, then JPEG at quality
// 100. On any failure both outputs are left empty.
bool HallPictureFromText(std::string_view text, std::vector<uint8_t>& bmp, std::vector<uint8_t>& jpeg,
                         std::string& error) {
  bmp.clear();
  jpeg.clear();
  std::vector<uint8_t> packed;
  if (!VQ7Base64ToBin(text, packed)) return Fail(error, "picture text is not Base64");
  if (!UnPackPicture(packed, bmp, error)) return false;
  TRgbImage image;
  if (!DecodeBmp(bmp, image, error) || !EncodeJpeg(image, 100, jpeg, error)) {
    bmp.clear();
    return false;
  }
  return true;
}
