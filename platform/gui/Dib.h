// Inside the drawing layer: turning device-independent bitmap bits into images, never reading past the bits given.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "platform/gui/Gdi.h"

namespace gui::core {

// Bytes of the bits of an uncompressed bitmap (rows padded to 4 bytes), the stated image size for compressed ones;
// 0 when the header describes no valid picture.
std::size_t DibImageSize(const BITMAPINFOHEADER& h);
int DibColourCount(const BITMAPINFOHEADER& h);
// Decodes the part of the picture (rows counted from the top; null: all of it) into an RGB24 image. Rows whose
// bits lie beyond bitsSize stay black. Answers null for a header it does not support.
cairo_surface_t* DecodeDib(const BITMAPINFOHEADER& h, const RGBQUAD* palette, int paletteCount,
                           const std::uint8_t* bits, std::size_t bitsSize, const DWORD* masks,
                           const RECT* part = nullptr);

}  // namespace gui::core
