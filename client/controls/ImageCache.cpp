// The dish picture cache.
#include "client/controls/ImageCache.h"

#include "platform/gui/Gdi.h"
#include "platform/gui/Resources.h"

namespace {

constexpr const char16_t* kPictureLibrary = u"Glintpack.dll";
constexpr gui::UINT kResourceOffset = 100;

}  // namespace

CImageCache* g_pImageCache = nullptr;

CImageCache::CImageCache() : library_(gui::LoadResourceLibrary(kPictureLibrary)) {}

CImageCache::~CImageCache() { Destroy(); }

// Numbers below 1 answer null before any search. A hit is found by a linear scan of the entries; a
// miss loads resource pictureNumber + 100 (picture 7 asks for resource 107). Only a loaded bitmap
// gets an entry, so a picture that failed to load leaves nothing behind and is loaded again on the
// next request.
gui::HBITMAP CImageCache::GetBitmap(std::int32_t pictureNumber) {
  if (pictureNumber < 1) return nullptr;
  for (const Entry* entry : entries_) {
    if (entry->number == pictureNumber) return entry->bitmap;
  }
  if (!library_) return nullptr;
  gui::HBITMAP bitmap = gui::LoadBitmap(library_, gui::UINT(pictureNumber) + kResourceOffset);
  if (!bitmap) return nullptr;
  entries_.push_back(new Entry{bitmap, pictureNumber});
  count_ = std::int32_t(entries_.size());
  return bitmap;
}

// The destructor calls this too, so running it earlier is harmless: the second pass finds no
// entries to delete and no library to free.
void CImageCache::Destroy() {
  for (Entry* entry : entries_) {
    gui::DeleteObject(entry->bitmap);
    delete entry;
  }
  entries_.clear();
  count_ = 0;
  if (library_) gui::FreeResourceLibrary(library_);
  library_ = nullptr;
}
