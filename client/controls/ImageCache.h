// The dish pictures of the menu panel: bitmaps of the picture library Glintpack.dll, each loaded once and kept for
// the rest of the run. One cache exists, made at start with the other application objects.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/Types.h"

class CImageCache {
 public:
  // Loads the picture library; without it every request answers no picture, and nothing is reported.
  CImageCache();
  virtual ~CImageCache();
  CImageCache(const CImageCache&) = delete;
  CImageCache& operator=(const CImageCache&) = delete;

  // The picture of that number (the library's bitmap number + 100), or null. The cache keeps it: callers draw with
  // it and never delete it. A picture that failed to load is asked for again next time.
  gui::HBITMAP GetBitmap(std::int32_t pictureNumber);
  // Deletes every cached picture and frees the library.
  void Destroy();

  std::int32_t entryCount() const { return count_; }
  bool HasLibrary() const { return library_ != nullptr; }

 private:
  struct Entry {
    gui::HBITMAP bitmap = nullptr;
    std::int32_t number = 0;
  };

  std::int32_t count_ = 0;
  gui::HMODULE library_ = nullptr;
  std::vector<Entry*> entries_;
};

// The image cache of the program (an application object, client/screens/App.h); null before start-up and after the
// end.
extern CImageCache* g_pImageCache;
