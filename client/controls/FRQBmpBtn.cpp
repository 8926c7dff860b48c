// Push buttons, check boxes and picture buttons of the client's screens.
#include "client/controls/FRQBmpBtn.h"

#include <algorithm>

#include "client/controls/ControlHelpers.h"
#include "client/controls/Palette.h"
#include "client/controls/WindowClasses.h"

using namespace gui;

namespace {

constexpr DWORD kPushButtonStyle = 0x50030000;    // child, visible, group, tab stop, push button
constexpr DWORD kCheckBoxStyle = 0x50030003;      // child, visible, group, tab stop, automatic check box
constexpr DWORD kBitmapButtonStyle = 0x5001000B;  // child, visible, tab stop, owner-drawn

}  // namespace

CFRQBmpBtn::~CFRQBmpBtn() { Destroy(); }

BOOL CFRQBmpBtn::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) {
  switch (msg) {
    case WM_LBUTTONUP:
      OnLButtonUp();
      return 0;  // the button's own processing continues and sends the click
    case WM_DESTROY:
      result = 0;
      return 1;
    default:
      return HandleOwnerDraw(msg, wParam, lParam, result);
  }
}

HWND CFRQBmpBtn::CreatePlain(HWND parent, UINT id, int left, int top, int width, int height, DWORD style,
                             LPCWSTR text, Kind kind) {
  kind_ = kind;
  CButtonWindow button;
  const RECT rect{left, top, left + width, top + height};
  hwnd = button.Create(parent, &rect, text, style, 0, id);
  if (hwnd) SetWindowLongPtr(hwnd, GWL_ID, LONG_PTR(id));
  return hwnd;
}

HWND CFRQBmpBtn::CreatePushButton(HWND parent, UINT id, int left, int top, int width, int height, LPCWSTR text) {
  return CreatePlain(parent, id, left, top, width, height, kPushButtonStyle, text, kPushButton);
}

HWND CFRQBmpBtn::CreateCheckBox(HWND parent, UINT id, int left, int top, int width, int height) {
  return CreatePlain(parent, id, left, top, width, height, kCheckBoxStyle, u"", kCheckBox);
}

HWND CFRQBmpBtn::CreateBitmapButton(HWND parent, UINT id, int left, int top, int width, int height, UINT bitmapId) {
  kind_ = kBitmapButton;
  SetBitmap(bitmapId);
  Create(g_wcFRQBmpBtn, parent, RECT{left, top, left + width, top + height}, u"", kBitmapButtonStyle, 0, id);
  if (hwnd) SetWindowLongPtr(hwnd, GWL_ID, LONG_PTR(id));
  id_ = id;
  parent_ = parent;
  return hwnd;
}

void CFRQBmpBtn::SetBitmap(UINT bitmapId) {
  Destroy();
  picture_ = LoadResourceBitmap(bitmapId);
}

void CFRQBmpBtn::Destroy() {
  if (picture_) DeleteObject(picture_);
  picture_ = nullptr;
}

void CFRQBmpBtn::OnLButtonUp() { NotifyParent(parent_, WM_LBUTTONUP, id_); }

void CFRQBmpBtn::DrawBitmap(const DRAWITEMSTRUCT* dis) {
  if (kind_ != kBitmapButton) return;
  CMemoryCanvas canvas(dis->hDC, dis->rcItem);
  const RECT local = canvas.Local();
  // A button without its picture shows the screen's white rather than whatever a new bitmap holds.
  FillSolid(canvas.dc(), local, palette::kWhite);
  if (!picture_) return;
  SIZE size;
  GetBitmapSize(picture_, &size);
  HDC source = CreateCompatibleDC(dis->hDC);
  HGDIOBJ oldPicture = SelectObject(source, picture_);
  BitBlt(canvas.dc(), 0, 0, std::min<int>(size.cx, local.right), std::min<int>(size.cy, local.bottom), source, 0, 0,
         SRCCOPY);
  SelectObject(source, oldPicture);
  DeleteDC(source);
}
