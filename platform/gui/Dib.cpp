// Device-independent bitmaps and BMP files: decoding with every read checked against the bytes available.
#include "platform/gui/Dib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gui/Resources.h"

namespace gui::core {

namespace {

// Each side may be at most this many pixels. kMaxPixels then limits the area, so 32768x1024 (2^25)
// passes and 32768x1025 fails.
constexpr int kMaxSide = 32768;
// A small compressed file can describe a huge picture: no picture may ask for more pixels than this (128 MB drawn).
constexpr long long kMaxPixels = 1LL << 25;

bool SizeAccepted(long long width, long long height) {
  // Both sides must be positive. The area is computed in long long.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Whether run-length data of `size` bytes can stand for a picture of this size. The data moves down at most 255 rows
// per four bytes (a delta escape), and no byte of it stands for more than 255 pixels (a run of 255 takes two): a
// picture taller or larger than that is not made, so that a few bytes cannot ask for millions of pixels.
bool RleDataReaches(long long width, long long height, std::size_t size) {
  // The size is capped at kMaxPixels so that 255 * (bytes + 4) stays within long long. For
  // example, 100 bytes allow at most 1 + 255 * 26 = 6631 rows and 255 * 104 = 26520 pixels.
  const long long bytes = static_cast<long long>(std::min<std::size_t>(size, std::size_t(kMaxPixels)));
  return height <= 1 + 255 * (bytes / 4 + 1) && width * height <= 255 * (bytes + 4);
}

bool SupportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Rows are padded to whole 32-bit words. For example, width 3 at 24 bpp gives (72 + 31) / 32 = 3
// words, which is 12 bytes. Width 10 at 1 bpp gives 4 bytes.
std::size_t RowStride(int width, int bpp) {
  return ((std::size_t(width) * std::size_t(bpp) + 31) / 32) * 4;
}

// shift is the position of the mask's lowest set bit, and bits is the length of the run of ones
// from there. Extract keeps the top 8 bits of wider channels and scales narrower ones to 0 to 255.
// For example, a 5-bit value of 16 gives 16 * 255 / 31 = 131, and 31 gives 255. A zero mask always
// gives 0.
struct Channel {
  DWORD mask = 0;
  int shift = 0;
  int bits = 0;
  std::uint8_t Extract(DWORD v) const {
    if (!mask) return 0;
    DWORD c = (v & mask) >> shift;
    if (bits >= 8) return std::uint8_t(c >> (bits - 8));
    DWORD max = (1u << bits) - 1;
    return std::uint8_t(c * 255 / max);
  }
};

Channel MakeChannel(DWORD mask) {
  Channel c;
  c.mask = mask;
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) c.shift++;
  while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1)) c.bits++;
  return c;
}

// An index beyond the palette, or a missing palette, gives black. The result is laid out as
// 0x00RRGGBB.
std::uint32_t PaletteColour(const RGBQUAD* palette, int count, unsigned index) {
  if (!palette || int(index) >= count) return 0;
  const RGBQUAD& q = palette[index];
  return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Expands RLE4 or RLE8 data into one palette index per pixel, rows bottom-up as stored.
std::vector<std::uint8_t> ExpandRle(const std::uint8_t* bits, std::size_t size, int width, int height, bool four) {
  // Pixels that are never written stay at index 0. put always advances x but writes only inside
  // the picture, so runs past the right edge are dropped. In each byte pair, a nonzero first byte
  // is a run. A zero first byte is an escape: 0 ends the line, 1 ends the picture, 2 moves by the
  // next two bytes, and 3 or more starts an absolute block of that many pixels. In RLE4, the high
  // nibble comes first.
  std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height), 0);
  std::size_t i = 0;
  int x = 0;
  int y = 0;
  auto put = [&](std::uint8_t v) {
    if (x < width && y < height) out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v;
    x++;
  };
  // Each step needs a full pair of bytes. Decoding stops once y reaches the height.
  while (i + 1 < size && y < height) {
    std::uint8_t count = bits[i];
    std::uint8_t value = bits[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(four ? std::uint8_t((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      y++;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= size) break;
      x += bits[i];
      y += bits[i + 1];
      i += 2;
    } else {
      int n = value;
      std::size_t bytes = four ? std::size_t((n + 1) / 2) : std::size_t(n);
      if (i + bytes > size) break;
      for (int k = 0; k < n; ++k) {
        std::uint8_t b = four ? bits[i + std::size_t(k / 2)] : bits[i + std::size_t(k)];
        put(four ? std::uint8_t((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      // Absolute data is padded to an even number of bytes. For example, 3 RLE8 pixels take 3
      // bytes and skip 4, and 5 RLE4 pixels take 3 bytes and skip 4.
      i += (bytes + 1) & ~std::size_t(1);
    }
  }
  return out;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

std::size_t DibImageSize(const BITMAPINFOHEADER& h) {
  // The minimum LONG height is refused first because std::abs cannot negate it. Rejected headers
  // give 0.
  if (h.biHeight == std::numeric_limits<LONG>::min() || !SizeAccepted(h.biWidth, std::abs(h.biHeight))) return 0;
  if (!SupportedDepth(h.biBitCount)) return 0;
  // For run-length data the stored biSizeImage is trusted as the size. Other pictures are computed
  // as stride times rows.
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) return h.biSizeImage;
  return RowStride(h.biWidth, h.biBitCount) * std::size_t(std::abs(h.biHeight));
}

int DibColourCount(const BITMAPINFOHEADER& h) {
  // Above 8 bpp, biClrUsed is capped at 256, with 0 meaning no palette. At 8 bpp or less, 0 means
  // the full 2^bpp. For example, 4 bpp with biClrUsed 20 gives 16.
  if (h.biBitCount > 8) return int(std::min<DWORD>(h.biClrUsed, 256));
  int full = 1 << h.biBitCount;
  return h.biClrUsed ? int(std::min<DWORD>(h.biClrUsed, DWORD(full))) : full;
}

// Returns a new RGB24 surface of the requested part, clipped to the picture, or of the whole
// picture when part is null. The caller owns the surface and destroys it. The checks require each
// compression to match its depth, and run-length data to be large enough for the size.
cairo_surface_t* DecodeDib(const BITMAPINFOHEADER& h, const RGBQUAD* palette, int paletteCount,
                           const std::uint8_t* bits, std::size_t bitsSize, const DWORD* masks, const RECT* part) {
  if (h.biHeight == std::numeric_limits<LONG>::min()) return nullptr;
  int width = h.biWidth;
  int height = std::abs(h.biHeight);
  int bpp = h.biBitCount;
  if (!SizeAccepted(width, height) || !SupportedDepth(bpp) || !bits) return nullptr;
  bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  if (h.biCompression == BI_RLE8 && bpp != 8) return nullptr;
  if (h.biCompression == BI_RLE4 && bpp != 4) return nullptr;
  if (h.biCompression == BI_BITFIELDS && bpp != 16 && bpp != 32) return nullptr;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS && !rle) return nullptr;
  if (rle && !RleDataReaches(width, height, bitsSize)) return nullptr;
  bool bottomUp = h.biHeight > 0;

  RECT r{0, 0, width, height};
  if (part) {
    r = RECT{std::max<LONG>(part->left, 0), std::max<LONG>(part->top, 0), std::min<LONG>(part->right, width),
             std::min<LONG>(part->bottom, height)};
    // A part that lies wholly outside the picture, or is empty after clipping, gives null.
    if (r.right <= r.left || r.bottom <= r.top) return nullptr;
  }
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.Width(), r.Height());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  // Pending drawing is flushed before the pixel memory is written directly, and the surface is
  // marked dirty after writing, as cairo requires for direct access.
  cairo_surface_flush(image);
  unsigned char* out = cairo_image_surface_get_data(image);
  int outStride = cairo_image_surface_get_stride(image);

  std::vector<std::uint8_t> indexes;
  // Run-length data is expanded for the whole picture even when only a part is wanted, since runs
  // can only be read from the start.
  if (rle) indexes = ExpandRle(bits, bitsSize, width, height, bpp == 4);

  Channel red;
  Channel green;
  Channel blue;
  if (bpp == 16 || bpp == 32) {
    // Without BI_BITFIELDS masks, 16 bpp uses 5-5-5 and 32 bpp uses 8-8-8.
    DWORD rm = bpp == 16 ? 0x7C00 : 0x00FF0000;
    DWORD gm = bpp == 16 ? 0x03E0 : 0x0000FF00;
    DWORD bm = bpp == 16 ? 0x001F : 0x000000FF;
    if (h.biCompression == BI_BITFIELDS && masks) {
      rm = masks[0];
      gm = masks[1];
      bm = masks[2];
    }
    red = MakeChannel(rm);
    green = MakeChannel(gm);
    blue = MakeChannel(bm);
  }

  std::size_t stride = RowStride(width, bpp);
  for (int y = r.top; y < r.bottom; ++y) {
    // Bottom-up data stores the last row first. For example, with height 10, output row 0 reads
    // stored row 9.
    int stored = bottomUp ? height - 1 - y : y;
    auto* dst = reinterpret_cast<std::uint32_t*>(out + (y - r.top) * outStride);
    if (rle) {
      const std::uint8_t* row = indexes.data() + std::size_t(stored) * std::size_t(width);
      for (int x = r.left; x < r.right; ++x) dst[x - r.left] = 0xFF000000u | PaletteColour(palette, paletteCount, row[x]);
      continue;
    }
    std::size_t offset = std::size_t(stored) * stride;
    // A row that runs past the data is drawn black instead of being read.
    if (offset + stride > bitsSize) {
      for (int x = r.left; x < r.right; ++x) dst[x - r.left] = 0xFF000000u;
      continue;
    }
    const std::uint8_t* row = bits + offset;
    for (int x = r.left; x < r.right; ++x) {
      std::uint32_t c = 0;
      switch (bpp) {
        // At 1 bpp the leftmost pixel is the highest bit of its byte.
        case 1: c = PaletteColour(palette, paletteCount, (row[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: c = PaletteColour(palette, paletteCount, (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4)); break;
        case 8: c = PaletteColour(palette, paletteCount, row[x]); break;
        case 16: {
          DWORD v = Le16(row + std::size_t(x) * 2);
          c = (std::uint32_t(red.Extract(v)) << 16) | (std::uint32_t(green.Extract(v)) << 8) | blue.Extract(v);
          break;
        }
        case 24: {
          const std::uint8_t* p = row + std::size_t(x) * 3;
          // 24-bit pixels are stored in blue, green, red order.
          c = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
          break;
        }
        case 32: {
          DWORD v = Le32(row + std::size_t(x) * 4);
          c = (std::uint32_t(red.Extract(v)) << 16) | (std::uint32_t(green.Extract(v)) << 8) | blue.Extract(v);
          break;
        }
      }
      // The top byte is set to 0xFF, which RGB24 ignores.
      dst[x - r.left] = 0xFF000000u | c;
    }
  }
  cairo_surface_mark_dirty(image);
  return image;
}

}  // namespace gui::core

namespace gui {

using namespace core;

// The file must hold the 14-byte file header and at least a 12-byte info header. On failure, the
// reason goes to error when it is given and out is left untouched. On success, pixels are stored
// top row first as 0x00RRGGBB.
bool DecodeBmp(const void* data, std::size_t size, DecodedBitmap* out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (!p || size < 14 + 12) return fail("too short for a bitmap file");
  if (p[0] != 'B' || p[1] != 'M') return fail("not a bitmap file (no BM)");
  std::uint32_t offBits = Le32(p + 10);
  std::uint32_t headerSize = Le32(p + 14);
  // size is at least 26 here, so size - 14 cannot wrap.
  if (headerSize < 12 || headerSize > size - 14) return fail("bitmap header does not fit the file");

  BITMAPINFOHEADER h;
  std::size_t paletteEntrySize = 4;
  // The 12-byte header holds 16-bit sizes and uses 3-byte palette entries. Header sizes from 13 to
  // 39 are refused below.
  if (headerSize == 12) {
    h.biWidth = Le16(p + 18);
    h.biHeight = Le16(p + 20);
    h.biPlanes = Le16(p + 22);
    h.biBitCount = Le16(p + 24);
    paletteEntrySize = 3;
  } else {
    if (headerSize < 40) return fail("unknown bitmap header size");
    h.biWidth = LONG(Le32(p + 18));
    h.biHeight = LONG(Le32(p + 22));
    h.biPlanes = Le16(p + 26);
    h.biBitCount = Le16(p + 28);
    h.biCompression = Le32(p + 30);
    h.biSizeImage = Le32(p + 34);
    h.biClrUsed = Le32(p + 46);
  }
  if (h.biHeight == std::numeric_limits<LONG>::min()) return fail("bitmap height out of range");
  if (!SizeAccepted(h.biWidth, std::abs(h.biHeight))) return fail("bitmap size out of range");
  if (!SupportedDepth(h.biBitCount)) return fail("unsupported bits per pixel");
  // Run-length data is accepted only in bottom-up order.
  if ((h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) && h.biHeight < 0) {
    return fail("compressed bitmaps are stored bottom-up");
  }

  std::size_t afterHeader = 14 + std::size_t(headerSize);
  DWORD masks[3] = {0, 0, 0};
  const DWORD* maskPtr = nullptr;
  if (h.biCompression == BI_BITFIELDS) {
    // Headers of 52 bytes or more hold the masks at file offset 54. A 40-byte header has them
    // right after it, and the palette then starts 12 bytes later.
    std::size_t at = headerSize >= 52 ? 14 + 40 : afterHeader;
    if (at + 12 > size) return fail("colour masks do not fit the file");
    masks[0] = Le32(p + at);
    masks[1] = Le32(p + at + 4);
    masks[2] = Le32(p + at + 8);
    maskPtr = masks;
    if (headerSize == 40) afterHeader += 12;
  }

  std::vector<RGBQUAD> palette;
  if (h.biBitCount <= 8) {
    std::size_t wanted = std::size_t(h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : (1u << h.biBitCount));
    // The palette may fill the space up to offBits, or up to the end of the file when offBits does
    // not lie past the header. For example, header 40 and offBits 1078 give (1078 - 54) / 4 = 256
    // entries. A shorter space gives fewer, and missing entries draw black.
    std::size_t limit = offBits > afterHeader ? offBits : size;
    std::size_t available = limit > afterHeader ? (std::min<std::size_t>(limit, size) - afterHeader) / paletteEntrySize : 0;
    std::size_t n = std::min(wanted, available);
    palette.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* e = p + afterHeader + i * paletteEntrySize;
      palette[i].rgbBlue = e[0];
      palette[i].rgbGreen = e[1];
      palette[i].rgbRed = e[2];
    }
  }

  if (offBits >= size) return fail("pixel data lies outside the file");
  std::size_t bitsSize = size - offBits;
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    // biSizeImage can only shorten the run-length data, never lengthen it.
    if (h.biSizeImage && h.biSizeImage < bitsSize) bitsSize = h.biSizeImage;
    if (!RleDataReaches(h.biWidth, std::abs(h.biHeight), bitsSize))
      return fail("run-length data is too short for the picture");
  } else {
    std::size_t need = RowStride(h.biWidth, h.biBitCount) * std::size_t(std::abs(h.biHeight));
    // Uncompressed data must hold every row here, so DecodeDib's black fill for short rows is not
    // reached from this path.
    if (bitsSize < need) return fail("pixel data is shorter than the picture");
  }
  cairo_surface_t* image = DecodeDib(h, palette.data(), int(palette.size()), p + offBits, bitsSize, maskPtr);
  // Any null from DecodeDib is reported with this one message.
  if (!image) return fail("unsupported compression");
  out->width = h.biWidth;
  out->height = std::abs(h.biHeight);
  out->bitsPerPixel = h.biBitCount;
  // The surface's stride can exceed width * 4, so rows are copied one by one and the top byte is
  // cleared.
  out->pixels.resize(std::size_t(out->width) * std::size_t(out->height));
  const unsigned char* d = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < out->height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(d + y * stride);
    for (int x = 0; x < out->width; ++x) out->pixels[std::size_t(y) * std::size_t(out->width) + std::size_t(x)] = row[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(image);
  return true;
}

}  // namespace gui
