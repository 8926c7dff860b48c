// Bitmap resources: the program's resource folder, resource libraries as folders of bitmaps, and loading BMP files.
#include "platform/gui/Resources.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gui/GdiCore.h"

namespace gui::core {

namespace {

// folder is the program's own resource folder, and libraryFolders are extra places to search for
// libraries. libraries maps each library handle to the folder it was found in. program is the
// program's handle, created on first use.
struct ResourceState {
  std::string folder;
  std::vector<std::string> libraryFolders;
  std::unordered_map<std::uintptr_t, std::string> libraries;
  HINSTANCE program = nullptr;
};

ResourceState& R() {
  static ResourceState state;
  return state;
}

// readlink does not add a terminator, so the buffer keeps one byte free for it. If the link cannot
// be read, the current folder "." is used.
std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return std::filesystem::path(buf).parent_path().string();
}

HINSTANCE Program() {
  if (!R().program) R().program = reinterpret_cast<HINSTANCE>(NewHandleValue());
  return R().program;
}

}  // namespace

// Forgets loaded libraries and the extra search folders, so earlier library handles no longer
// resolve. The resource folder and the program handle are kept.
void ResetResources() {
  R().libraries.clear();
  R().libraryFolders.clear();
}

}  // namespace gui::core

namespace gui {

using namespace core;

// The name is ignored; the program handle is always returned.
HINSTANCE GetModuleHandle(LPCWSTR) {
  Lock lock(Mutex());
  return Program();
}

void SetResourceFolder(const std::string& folder) {
  Lock lock(Mutex());
  R().folder = folder;
}

std::string ResourceFolder() {
  Lock lock(Mutex());
  return R().folder;
}

// Decodes the BMP, then copies its row-major pixels into an RGB24 surface with the top byte forced
// to 0xFF. The flush before writing and the mark_dirty after are what cairo requires around direct
// pixel access. The lock is taken only for WrapSurface.
HBITMAP LoadBitmapFromMemory(const void* data, std::size_t size) {
  DecodedBitmap bmp;
  if (!DecodeBmp(data, size, &bmp)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bmp.width, bmp.height);
  cairo_surface_flush(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < bmp.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(d + y * stride);
    for (int x = 0; x < bmp.width; ++x) {
      row[x] = 0xFF000000u | bmp.pixels[std::size_t(y) * std::size_t(bmp.width) + std::size_t(x)];
    }
  }
  cairo_surface_mark_dirty(s);
  Lock lock(Mutex());
  return WrapSurface(s, bmp.bitsPerPixel);
}

HBITMAP LoadBitmapFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadBitmapFromMemory(bytes.data(), bytes.size());
}

// A null or program handle reads from the resource folder; any other handle must be a loaded
// library, or the result is null. Id 101 loads "101.bmp" from that folder. An empty folder gives
// null.
HBITMAP LoadBitmap(HINSTANCE instance, UINT id) {
  std::string folder;
  {
    Lock lock(Mutex());
    if (!instance || instance == Program()) {
      folder = R().folder;
    } else {
      auto it = R().libraries.find(reinterpret_cast<std::uintptr_t>(instance));
      if (it == R().libraries.end()) return nullptr;
      folder = it->second;
    }
  }
  if (folder.empty()) return nullptr;
  return LoadBitmapFile((std::filesystem::path(folder) / (std::to_string(id) + ".bmp")).string());
}

void AddResourceLibraryFolder(const std::string& folder) {
  Lock lock(Mutex());
  R().libraryFolders.push_back(folder);
}

// Uses the file stem of name, so "images.dll" looks for a folder named "images". It searches the
// program folder, then the resource folder, then the added folders, and the first match wins. The
// list is copied under the lock, and the disk is checked without it. Each successful call returns
// a new handle, even for the same folder.
HINSTANCE LoadResourceLibrary(const std::u16string& name) {
  std::string base = std::filesystem::path(WideToUtf8(name)).stem().string();
  if (base.empty()) return nullptr;
  std::vector<std::string> places;
  {
    Lock lock(Mutex());
    places.push_back(ProgramFolder());
    if (!R().folder.empty()) places.push_back(R().folder);
    for (auto& f : R().libraryFolders) places.push_back(f);
  }
  for (const auto& place : places) {
    std::filesystem::path dir = std::filesystem::path(place) / base;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    Lock lock(Mutex());
    auto handle = NewHandleValue();
    R().libraries[handle] = dir.string();
    return reinterpret_cast<HINSTANCE>(handle);
  }
  return nullptr;
}

// Answers 1 only when the handle named a loaded library.
BOOL FreeResourceLibrary(HINSTANCE instance) {
  Lock lock(Mutex());
  return R().libraries.erase(reinterpret_cast<std::uintptr_t>(instance)) ? 1 : 0;
}

// An unknown handle gives an empty string.
std::string ResourceLibraryFolder(HINSTANCE instance) {
  Lock lock(Mutex());
  auto it = R().libraries.find(reinterpret_cast<std::uintptr_t>(instance));
  return it == R().libraries.end() ? std::string() : it->second;
}

}  // namespace gui
