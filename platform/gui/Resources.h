// Bitmaps by resource number from a resource folder, resource libraries (the handheld's picture library stands in
// as a folder of bitmaps), and a bounds-checked reader of BMP files that also serves outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Types.h"

namespace gui {

struct DecodedBitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top-down
};

// Reads a BMP file image (core, info, V4 and V5 headers; 1, 4, 8, 16, 24 and 32 bits; RLE4 and RLE8). Every
// offset and size is checked against the data; answers false with a reason for anything it cannot read.
bool DecodeBmp(const void* data, std::size_t size, DecodedBitmap* out, std::string* error = nullptr);
HBITMAP LoadBitmapFromMemory(const void* data, std::size_t size);
HBITMAP LoadBitmapFile(const std::string& path);

// The program's own module: its bitmaps are <resource folder>/<id>.bmp.
HINSTANCE GetModuleHandle(LPCWSTR name);
void SetResourceFolder(const std::string& folder);
std::string ResourceFolder();
// Loads bitmap resource id of a module; null when the module has no such bitmap.
HBITMAP LoadBitmap(HINSTANCE instance, UINT id);

// A resource library named like a dynamic library ("Glintpack.dll") is the folder of that name without its
// extension, looked for beside the program, in the resource folder and in the folders added here.
void AddResourceLibraryFolder(const std::string& folder);
HINSTANCE LoadResourceLibrary(const std::u16string& name);
BOOL FreeResourceLibrary(HINSTANCE instance);
std::string ResourceLibraryFolder(HINSTANCE instance);

}  // namespace gui
