// The client's picture button: a face of up to four bitmaps stretched to the button, an optional toggle state and
// an optional second pair of pictures that the owner switches on (the keyboard's shifted letters).
#pragma once

#include "platform/gui/WindowImpl.h"

class CBitmapSkinButton : public gui::WindowImpl, public gui::OwnerDrawHandler<CBitmapSkinButton> {
 public:
  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;
  ~CBitmapSkinButton() override;

  // A child with style 0x5001000B at left, top, left + width, top + height; starts unchecked, without pictures.
  gui::HWND CreateButton(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, bool post,
                         bool freeToggle, bool toggle, bool fourPictures);
  // Pressed and normal always; the alternate pair only with four pictures, and an identifier 0 keeps its slot.
  void LoadStateBitmaps(gui::UINT pressedId, gui::UINT normalId, gui::UINT altPressedId, gui::UINT altNormalId);
  // On only takes effect for a button with four pictures.
  void SetAlternate(bool on);
  bool HasFourPictures() const { return fourPictures_; }
  int checked = 0;  // 0 or 1; the owner reads and clears it directly

  void DrawItem(gui::DRAWITEMSTRUCT* dis);
  // Deletes the pictures.
  void Destroy();

  gui::UINT ControlId() const { return id_; }
  const gui::RECT& Bounds() const { return bounds_; }

 private:
  void OnLButtonDown();
  void OnLButtonUp(gui::LPARAM lParam);
  bool PressedLook(gui::UINT itemState) const;
  void DrawFace(gui::HDC hdc, const gui::RECT& rect, gui::HBITMAP picture, gui::COLORREF fill, bool transparent);

  gui::HWND parent_ = nullptr;
  gui::UINT id_ = 0;
  bool post_ = false;
  bool freeToggle_ = false;
  bool toggle_ = false;
  gui::RECT bounds_{};
  gui::POINT press_{};
  bool alternate_ = false;
  bool fourPictures_ = false;
  gui::HBITMAP pressed_ = nullptr;
  gui::HBITMAP normal_ = nullptr;
  gui::HBITMAP altPressed_ = nullptr;
  gui::HBITMAP altNormal_ = nullptr;
};
