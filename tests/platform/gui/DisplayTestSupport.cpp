// The painted window and the message loop of the display tests.
#include "DisplayTestSupport.h"

#include <chrono>

namespace displaytest {

using namespace gui;

namespace {

// The background is erased with the colour kept in GWLP_USERDATA; the brush is created and deleted
// on each erase, and returning 1 marks the background as erased. Keys, sizes and erase counts go
// to the shared log, and all other messages go to DefWindowProc.
LRESULT PaintedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtr(hwnd, GWLP_USERDATA)));
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      DeleteObject(brush);
      ++Painted().erases;
      return 1;
    }
    case WM_KEYDOWN:
      Painted().keys.push_back(UINT(wParam));
      return 0;
    case WM_SIZE:
      // For WM_SIZE the low word of lParam is the new client width and the high word is the
      // height.
      Painted().sizes.push_back(SizeMessage{wParam, LOWORD(lParam), HIWORD(lParam)});
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

PaintedLog& Painted() {
  static PaintedLog log;
  return log;
}

HWND CreatePainted(const std::string& caption, DWORD style, COLORREF colour, int x, int y, int width, int height) {
  WNDCLASS existing;
  // The class is registered only on the first call, so later windows reuse it.
  if (!GetClassInfo(nullptr, u"Painted", &existing)) {
    WNDCLASS wc;
    wc.lpfnWndProc = PaintedProc;
    wc.lpszClassName = u"Painted";
    RegisterClass(wc);
  }
  const std::u16string text = Utf8ToWide(caption);
  HWND hwnd = CreateWindowEx(0, u"Painted", text.c_str(), style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
  // Storing the colour also invalidates the window, so its next paint erases with that colour.
  Recolour(hwnd, colour);
  return hwnd;
}

void Recolour(HWND hwnd, COLORREF colour) {
  SetWindowLongPtr(hwnd, GWLP_USERDATA, LONG_PTR(colour));
  InvalidateRect(hwnd, nullptr, 1);
}

bool PumpUntil(const std::function<bool()>& done) {
  // done is checked before each round, so this returns true at once if it already holds. Each
  // round delivers what is queued and then sleeps in WaitMessage, while the 20-second limit is
  // only checked between rounds.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    DispatchPending();
    WaitMessage();
  }
  return true;
}

}  // namespace displaytest
