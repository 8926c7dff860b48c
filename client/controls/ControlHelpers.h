// Small helpers that the handheld's controls and screens share: plain child windows, list-view wrappers, bitmap
// drawing and sizes, the client's Arial fonts, and a wide-to-byte copy.
#pragma once

#include "platform/gui/Gui.h"

// A plain child window of a system class (BUTTON, STATIC) without a class of its own.
class CChildWindow {
 public:
  // rect is left, top, right, bottom in the parent's client coordinates; null means the library's default rectangle.
  gui::HWND Create(gui::LPCWSTR className, gui::HWND parent, const gui::RECT* rect, gui::LPCWSTR text,
                   gui::DWORD style, gui::DWORD exStyle, gui::UINT id, void* createParam = nullptr);
  gui::HWND hwnd = nullptr;
};

// The same, always of class BUTTON.
class CButtonWindow : public CChildWindow {
 public:
  gui::HWND Create(gui::HWND parent, const gui::RECT* rect, gui::LPCWSTR text, gui::DWORD style, gui::DWORD exStyle,
                   gui::UINT id, void* createParam = nullptr);
};

// The client's control font: face "Arial" with this height and weight, every other field zero. Callers pass
// sizes already doubled for the high-resolution screen.
gui::HFONT CreateControlFont(int height, int weight);
// Creates the font (when height is not 0) and sets it on the window with redraw; answers it (the caller deletes it).
gui::HFONT SetControlFont(gui::HWND hwnd, int height, int weight);

// List views.
int ListViewInsertItem(gui::HWND list, gui::UINT mask, int index, gui::LPCWSTR text, gui::UINT state,
                       gui::UINT stateMask, int image, gui::LPARAM param);
// Width, sub-item, image and order are set only when not -1; format and text always.
int ListViewInsertColumn(gui::HWND list, int column, gui::LPCWSTR text, int width, int format, int subItem,
                         int image, int order);
gui::LRESULT ListViewSetItemState(gui::HWND list, int index, gui::UINT state, gui::UINT mask);
// The scroll position of a bar, 0 when it cannot be read.
int ListViewGetScrollPos(gui::HWND hwnd, int bar);
// The first visible row whose bounds hold point.y (edges included): stored, answers 1; else the item count, 0.
int ListViewItemFromY(gui::HWND list, gui::POINT point, int* index);
// A column's part of a row: left and right from the header, less the horizontal scroll; top and bottom from row.
// Answers the horizontal scroll position.
int ListViewSubItemRect(gui::HWND list, int column, const gui::RECT& row, gui::RECT* out);
// The system's vertical scroll-bar width, which list controls keep beside their window handle.
int VerticalScrollBarWidth();

// Bitmaps.
gui::HBITMAP LoadResourceBitmap(gui::UINT id);  // from the program's resources; null when missing
// Copies the whole bitmap stretched into the rectangle; nothing for a null bitmap.
void DrawBitmapStretched(gui::HDC hdc, gui::HBITMAP bitmap, const gui::RECT& rect);
// Width and height of the bitmap: 1, or 0 (and a zero size) when they cannot be read.
int GetBitmapSize(gui::HBITMAP bitmap, gui::SIZE* size);
// The size of a bitmap resource of the program (0 x 0 when missing); layouts follow their bitmaps' sizes.
gui::SIZE GetBitmapResourceSize(gui::UINT id);

// A memory context of a rectangle's size for drawing in several steps; what is drawn on it (at 0, 0 for the
// rectangle's top-left) reaches the target at the rectangle when the canvas goes out of scope.
class CMemoryCanvas {
 public:
  CMemoryCanvas(gui::HDC target, const gui::RECT& rect);
  ~CMemoryCanvas();
  CMemoryCanvas(const CMemoryCanvas&) = delete;
  CMemoryCanvas& operator=(const CMemoryCanvas&) = delete;

  gui::HDC dc() const { return memory_; }
  gui::RECT Local() const { return gui::RECT{0, 0, rect_.Width(), rect_.Height()}; }

 private:
  gui::HDC target_;
  gui::RECT rect_;
  gui::HDC memory_;
  gui::HBITMAP canvas_;
  gui::HGDIOBJ oldCanvas_;
};

// Fills a rectangle with a colour through a brush of its own.
void FillSolid(gui::HDC hdc, const gui::RECT& rect, gui::COLORREF colour);

// Copies the low byte of each character, at most size - 1 of them, and always ends dest with a zero byte.
void WideToAscii(const char16_t* text, char* dest, int size);
