// Helpers shared by the handheld's controls and screens.
#include "client/controls/ControlHelpers.h"

#include <algorithm>

using namespace gui;

HWND CChildWindow::Create(LPCWSTR className, HWND parent, const RECT* rect, LPCWSTR text, DWORD style,
                          DWORD exStyle, UINT id, void* createParam) {
  // The library's default rectangle is an empty one at the origin.
  const RECT r = rect ? *rect : RECT{};
  // The rectangle gives the position and size, and id becomes the control identifier through
  // ControlId.
  hwnd = CreateWindowEx(exStyle, className, text, style, r.left, r.top, r.Width(), r.Height(), parent, ControlId(id),
                        GetModuleHandle(nullptr), createParam);
  return hwnd;
}

HWND CButtonWindow::Create(HWND parent, const RECT* rect, LPCWSTR text, DWORD style, DWORD exStyle, UINT id,
                           void* createParam) {
  return CChildWindow::Create(WC_BUTTON, parent, rect, text, style, exStyle, id, createParam);
}

HFONT CreateControlFont(int height, int weight) { return CreateArialFont(height, weight); }

HFONT SetControlFont(HWND hwnd, int height, int weight) {
  // A height of 0 leaves the control's font unchanged and returns null. Otherwise the caller must
  // keep the returned font and delete it, because WM_SETFONT does not take ownership; the final 1
  // asks the control to redraw.
  if (height == 0) return nullptr;
  HFONT font = CreateControlFont(height, weight);
  SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  return font;
}

int ListViewInsertItem(HWND list, UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image,
                       LPARAM param) {
  LVITEM item;
  item.mask = mask;
  item.iItem = index;
  item.iSubItem = 0;
  item.pszText = const_cast<LPWSTR>(text);
  item.state = state;
  item.stateMask = stateMask;
  item.iImage = image;
  item.lParam = param;
  return int(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
}

int ListViewInsertColumn(HWND list, int column, LPCWSTR text, int width, int format, int subItem, int image,
                         int order) {
  LVCOLUMN col;
  // Format and text are always set; each other field is set, and its mask bit added, only when its
  // argument is not -1.
  col.mask = LVCF_FMT | LVCF_TEXT;
  col.fmt = format;
  col.pszText = const_cast<LPWSTR>(text);
  if (width != -1) {
    col.mask |= LVCF_WIDTH;
    col.cx = width;
  }
  if (subItem != -1) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = subItem;
  }
  if (image != -1) {
    col.mask |= LVCF_IMAGE;
    col.iImage = image;
  }
  if (order != -1) {
    col.mask |= LVCF_ORDER;
    col.iOrder = order;
  }
  return int(SendMessage(list, LVM_INSERTCOLUMN, WPARAM(column), reinterpret_cast<LPARAM>(&col)));
}

LRESULT ListViewSetItemState(HWND list, int index, UINT state, UINT mask) {
  // Only state and stateMask are filled, which are the only fields LVM_SETITEMSTATE reads.
  LVITEM item;
  item.state = state;
  item.stateMask = mask;
  return SendMessage(list, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

int ListViewGetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO info;
  info.fMask = SIF_POS;
  // If the scroll information cannot be read, the result is 0, the same as the start position.
  if (!GetScrollInfo(hwnd, bar, &info)) return 0;
  return info.nPos;
}

int ListViewItemFromY(HWND list, POINT point, int* index) {
  const int count = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  const int first = int(SendMessage(list, LVM_GETTOPINDEX, 0, 0));
  // The scan starts at the top visible row (a negative top index counts as 0) and takes the first
  // row whose bounds contain point.y, edges included. A y on the border between two rows therefore
  // picks the upper one, and point.x is never tested.
  for (int i = std::max(first, 0); i < count; ++i) {
    RECT bounds;
    // LVM_GETITEMRECT reads the wanted part from the left member; LVIR_BOUNDS asks for the whole
    // row.
    bounds.left = LVIR_BOUNDS;
    if (!SendMessage(list, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&bounds))) continue;
    if (point.y >= bounds.top && point.y <= bounds.bottom) {
      *index = i;
      return 1;
    }
  }
  *index = count;
  return 0;
}

int ListViewSubItemRect(HWND list, int column, const RECT& row, RECT* out) {
  // Header rectangles ignore horizontal scrolling, so the scroll is subtracted: a column from 100
  // to 180 with scroll 30 gives 70 to 150. The scroll is returned to the caller.
  const int scroll = ListViewGetScrollPos(list, SB_HORZ);
  auto header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
  RECT item{};
  SendMessage(header, HDM_GETITEMRECT, WPARAM(column), reinterpret_cast<LPARAM>(&item));
  out->left = item.left - scroll;
  out->right = item.right - scroll;
  out->top = row.top;
  out->bottom = row.bottom;
  return scroll;
}

int VerticalScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

HBITMAP LoadResourceBitmap(UINT id) { return LoadBitmap(GetModuleHandle(nullptr), id); }

void DrawBitmapStretched(HDC hdc, HBITMAP bitmap, const RECT& rect) {
  // A null bitmap draws nothing; otherwise the whole bitmap is stretched to fill rect.
  if (!bitmap) return;
  SIZE size;
  GetBitmapSize(bitmap, &size);
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  StretchBlt(hdc, rect.left, rect.top, rect.Width(), rect.Height(), memory, 0, 0, size.cx, size.cy, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

int GetBitmapSize(HBITMAP bitmap, SIZE* size) {
  *size = SIZE{};
  BITMAP info;
  if (!bitmap || !GetObject(bitmap, sizeof(info), &info)) return 0;
  size->cx = info.bmWidth;
  size->cy = info.bmHeight;
  return 1;
}

SIZE GetBitmapResourceSize(UINT id) {
  SIZE size;
  // The bitmap is loaded only to read its size and is freed again; an identifier that does not
  // load gives 0 by 0.
  HBITMAP bitmap = LoadResourceBitmap(id);
  GetBitmapSize(bitmap, &size);
  if (bitmap) DeleteObject(bitmap);
  return size;
}

// The off-screen bitmap has the size of rect and is selected into a memory context; the object it
// replaces is kept so the destructor can restore it.
CMemoryCanvas::CMemoryCanvas(HDC target, const RECT& rect)
    : target_(target),
      rect_(rect),
      memory_(CreateCompatibleDC(target)),
      canvas_(CreateCompatibleBitmap(target, rect.Width(), rect.Height())),
      oldCanvas_(SelectObject(memory_, canvas_)) {}

CMemoryCanvas::~CMemoryCanvas() {
  // The whole canvas is copied to rect's position in the target in one step, and only then is the
  // memory context restored and freed.
  BitBlt(target_, rect_.left, rect_.top, rect_.Width(), rect_.Height(), memory_, 0, 0, SRCCOPY);
  SelectObject(memory_, oldCanvas_);
  DeleteObject(canvas_);
  DeleteDC(memory_);
}

void FillSolid(HDC hdc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(hdc, &rect, brush);
  DeleteObject(brush);
}

void WideToAscii(const char16_t* text, char* dest, int size) {
  // A size of 0 or less writes nothing. Otherwise at most size - 1 characters are copied, each
  // reduced to its low byte, and the result always ends with 0; a null text gives an empty string.
  // For example, 0x00E9 becomes byte 0xE9, and 0x20AC becomes 0xAC.
  if (size <= 0) return;
  int n = 0;
  for (; text && text[n] && n < size - 1; ++n) dest[n] = char(static_cast<unsigned char>(text[n] & 0xFF));
  dest[n] = 0;
}
