// A small modal dialog that asks for one line of text, typed on the on-screen keyboard (renaming a seat label).
#pragma once

#include <memory>
#include <string>

#include "client/controls/BitmapSkinButton.h"
#include "client/controls/DialogShell.h"
#include "client/controls/EditBox.h"
#include "client/controls/FRQBmpBtn.h"

class CInputDlg : public CDialogShell {
 public:
  static constexpr gui::UINT kEditId = 5000;
  static constexpr gui::UINT kOkId = 5001;
  static constexpr gui::UINT kCancelId = 5002;
  static constexpr gui::UINT kClearId = 5003;

  // A height of 0 asks for the height the controls need; a maximum length below 0 means no limit.
  CInputDlg(gui::HWND parent, int left, int top, int width, int height, int maxLength, std::u16string title,
            std::u16string initialText);
  ~CInputDlg() override;

  // Runs modally: 0 for OK, -1 for Cancel.
  gui::INT_PTR Run();
  // The edit's text at OK (empty when the edit was empty); the initial text otherwise.
  const std::u16string& GetText() const { return text_; }

  CEditBox* edit() const { return edit_.get(); }
  // The caption's line in the client area, where the title stands, and the height of its bold Arial font.
  gui::RECT TitleTextRect() const;
  int TitleFontHeight() const { return titleFontHeight_; }

 private:
  void OnInitDialog() override;
  void OnActivate(gui::WPARAM state) override;
  bool OnSetFocus(gui::WPARAM control) override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  bool OnScreenMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;
  void OnDrawItem(gui::DRAWITEMSTRUCT* item) override;
  void OnPaint() override;
  void OnDestroy() override;

  void PlaceDialog(int controlsHeight);
  void CreateControls();
  int FitTitleFont() const;
  gui::RECT TitleRect() const;
  void EndWithOk();
  void EndWithCancel();

  gui::HWND parent_ = nullptr;
  gui::RECT rect_{};
  int maxLength_ = -1;
  std::u16string title_;
  std::u16string text_;
  std::unique_ptr<CEditBox> edit_;
  std::unique_ptr<CFRQBmpBtn> ok_;
  std::unique_ptr<CFRQBmpBtn> cancel_;
  std::unique_ptr<CBitmapSkinButton> clear_;
  int titleHeight_ = 0;
  int titleFontHeight_ = 0;
  int editLeft_ = 5;
  int editTop_ = 5;
  int editWidth_ = 0;
};
