// Making and freeing the application objects.
#include "client/core/App.h"

#include "client/core/Log.h"
#include "client/core/WaiterSession.h"

#if __has_include("client/core/ImageCache.h")
#include "client/core/ImageCache.h"
#define T7_HAS_IMAGE_CACHE 1
#endif

CImageCache* g_pImageCache = nullptr;

void CreateAppObjects() {
  g_pSession = new CWaiterSession;
#ifdef T7_HAS_IMAGE_CACHE
  // The image cache is made only when its header is present; otherwise the pointer stays null.
  g_pImageCache = new CImageCache;
#endif
  CLog::Create(0);
}

void DestroyAppObjects() {
  delete g_pSession;
  g_pSession = nullptr;
#ifdef T7_HAS_IMAGE_CACHE
  delete g_pImageCache;
#endif
  // This reset sits outside the condition, so the pointer is null after this call either way.
  g_pImageCache = nullptr;
  CLog::Close();
}
