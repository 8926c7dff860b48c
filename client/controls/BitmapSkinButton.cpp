// The picture button of the keyboard, the input dialog and the seat dialog.
#include "client/controls/BitmapSkinButton.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/Palette.h"
#include "client/controls/WindowClasses.h"

using namespace gui;

namespace {

constexpr DWORD kSkinButtonStyle = 0x5001000B;  // child, visible, tab stop, owner-drawn

void ReplaceBitmap(HBITMAP& slot, HBITMAP bitmap) {
  if (slot) DeleteObject(slot);
  slot = bitmap;
}

}  // namespace

CBitmapSkinButton::~CBitmapSkinButton() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  Destroy();
}

BOOL CBitmapSkinButton::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      OnLButtonDown();
      return 0;  // the button's own processing continues
    case WM_LBUTTONUP:
      OnLButtonUp(lParam);
      return 0;
    case WM_MOUSEMOVE:
      result = 0;
      return freeToggle_;  // swallowed for a free toggle
    case WM_DESTROY:
      result = 0;
      return 1;
    default:
      return HandleOwnerDraw(msg, wParam, lParam, result);
  }
}

HWND CBitmapSkinButton::CreateButton(HWND parent, UINT id, int left, int top, int width, int height, bool post,
                                     bool freeToggle, bool toggle, bool fourPictures) {
  parent_ = parent;
  id_ = id;
  post_ = post;
  freeToggle_ = freeToggle;
  toggle_ = toggle;
  fourPictures_ = fourPictures;
  bounds_ = RECT{left, top, left + width, top + height};
  checked = 0;
  alternate_ = false;
  Destroy();
  Create(g_wcBitmapSkinButton, parent, bounds_, u"", kSkinButtonStyle, 0, id);
  if (hwnd) SetWindowLongPtr(hwnd, GWL_ID, LONG_PTR(id));
  return hwnd;
}

void CBitmapSkinButton::LoadStateBitmaps(UINT pressedId, UINT normalId, UINT altPressedId, UINT altNormalId) {
  ReplaceBitmap(pressed_, LoadResourceBitmap(pressedId));
  ReplaceBitmap(normal_, LoadResourceBitmap(normalId));
  if (!fourPictures_) return;
  if (altPressedId) ReplaceBitmap(altPressed_, LoadResourceBitmap(altPressedId));
  if (altNormalId) ReplaceBitmap(altNormal_, LoadResourceBitmap(altNormalId));
}

void CBitmapSkinButton::SetAlternate(bool on) { alternate_ = on && fourPictures_; }

void CBitmapSkinButton::Destroy() {
  ReplaceBitmap(pressed_, nullptr);
  ReplaceBitmap(normal_, nullptr);
  ReplaceBitmap(altPressed_, nullptr);
  ReplaceBitmap(altNormal_, nullptr);
}

void CBitmapSkinButton::OnLButtonDown() {
  RECT client;
  GetClientRect(hwnd, &client);
  press_ = POINT{client.Width() / 2, client.Height() / 2};
  NotifyParent(parent_, WM_LBUTTONDOWN, id_, post_);
}

// The button sends its click only for a release inside it; the checked state follows the same test, so a toggle
// released outside (no click, no change of the owner's mode) does not show a state its owner does not have.
void CBitmapSkinButton::OnLButtonUp(LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  const POINT release{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (freeToggle_ || PtInRect(&client, release)) checked = checked ? 0 : 1;
}

bool CBitmapSkinButton::PressedLook(UINT itemState) const {
  return (itemState & ODS_SELECTED) || (toggle_ && checked == 1);
}

void CBitmapSkinButton::DrawItem(DRAWITEMSTRUCT* dis) {
  if (PressedLook(dis->itemState)) {
    DrawFace(dis->hDC, dis->rcItem, alternate_ ? altPressed_ : pressed_, GetSysColor(COLOR_HIGHLIGHT), true);
    return;
  }
  DrawFace(dis->hDC, dis->rcItem, alternate_ ? altNormal_ : normal_, palette::kSkinButtonFace, false);
}

void CBitmapSkinButton::DrawFace(HDC hdc, const RECT& rect, HBITMAP picture, COLORREF fill, bool transparent) {
  if (!picture) {
    FillSolid(hdc, rect, fill);
    return;
  }
  if (transparent) SetBkMode(hdc, TRANSPARENT);
  DrawBitmapStretched(hdc, picture, rect);
}
