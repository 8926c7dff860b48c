// One button class of three kinds that the screens place by hand: a text push button, a check box, and the picture
// button that is the command button of most dialogs.
#pragma once

#include "platform/gui/WindowImpl.h"

class CFRQBmpBtn : public gui::WindowImpl, public gui::OwnerDrawHandler<CFRQBmpBtn> {
 public:
  enum Kind { kNone = 0, kPushButton = 1, kCheckBox = 2, kBitmapButton = 3 };

  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;
  ~CFRQBmpBtn() override;

  gui::HWND CreatePushButton(gui::HWND parent, gui::UINT id, int left, int top, int width, int height,
                             gui::LPCWSTR text);
  gui::HWND CreateCheckBox(gui::HWND parent, gui::UINT id, int left, int top, int width, int height);
  gui::HWND CreateBitmapButton(gui::HWND parent, gui::UINT id, int left, int top, int width, int height,
                               gui::UINT bitmapId);
  // Replaces the picture; an identifier without a bitmap leaves the button without one.
  void SetBitmap(gui::UINT bitmapId);
  // Draws the picture kind: the picture unscaled at the top-left, cut at the edges; other kinds draw nothing.
  void DrawBitmap(const gui::DRAWITEMSTRUCT* dis);
  void DrawItem(gui::DRAWITEMSTRUCT* dis) { DrawBitmap(dis); }
  // Deletes the picture.
  void Destroy();

  Kind kind() const { return kind_; }

 private:
  gui::HWND CreatePlain(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, gui::DWORD style,
                        gui::LPCWSTR text, Kind kind);
  void OnLButtonUp();

  Kind kind_ = kNone;
  gui::HBITMAP picture_ = nullptr;
  gui::UINT id_ = 0;
  gui::HWND parent_ = nullptr;
};
