// A small modal dialog that asks for one line of text, typed on the on-screen keyboard (renaming a seat label).
#pragma once

#include <memory>
#include <string>

#include "client/controls/BitmapSkinButton.h"
#include "client/controls/EditBox.h"
#include "client/controls/FRQBmpBtn.h"
#include "platform/gui/WindowImpl.h"

class CInputDlg : public gui::DialogImpl {
 public:
  static constexpr gui::UINT kEditId = 5000;
  static constexpr gui::UINT kOkId = 5001;
  static constexpr gui::UINT kCancelId = 5002;
  static constexpr gui::UINT kClearId = 5003;

  // A height of 0 asks for the height the controls need; a maximum length below 0 means no limit.
  CInputDlg(gui::HWND parent, int left, int top, int width, int height, int maxLength, std::u16string title,
            std::u16string initialText);
  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;
  ~CInputDlg() override;

  // Runs modally: 0 for OK, -1 for Cancel.
  gui::INT_PTR Run();
  // The edit's text at OK (empty when the edit was empty); the initial text otherwise.
  const std::u16string& GetText() const { return text_; }

  CEditBox* edit() const { return edit_.get(); }

 private:
  void OnInitDialog();
  void OnActivate(gui::WPARAM wParam);
  void OnCommand(gui::UINT id);
  void OnDrawItem(gui::DRAWITEMSTRUCT* dis);
  void OnEditFocus();
  void EndWithOk();
  void EndWithCancel();
  void OnDestroy();
  int EditWidth() const;

  gui::HWND parent_ = nullptr;
  gui::RECT rect_{};
  int maxLength_ = -1;
  std::u16string title_;
  std::u16string text_;
  std::unique_ptr<CEditBox> edit_;
  std::unique_ptr<CFRQBmpBtn> ok_;
  std::unique_ptr<CFRQBmpBtn> cancel_;
  std::unique_ptr<CBitmapSkinButton> clear_;
  int editLeft_ = 5;
  int editTop_ = 5;
  int editWidth_ = 0;
};
