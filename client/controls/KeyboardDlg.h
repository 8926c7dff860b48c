// The on-screen keyboard: a strip of 43 picture keys across the bottom of the screen that types into the window
// with the focus and sends its command keys (caret left and right, backspace, enter) to a target window.
#pragma once

#include <map>
#include <memory>

#include "client/controls/BitmapSkinButton.h"
#include "client/controls/DialogShell.h"

class CKeyboardDlg : public CDialogShell {
 public:
  enum Mode { kNormal = 0, kShift = 1, kCaps = 2 };

  // Control identifiers of the command and mode keys (digits are 6000-6009, letters 6020-6029, 6040-6048, 6060-6066).
  static constexpr gui::UINT kBackspaceKey = 6200;
  static constexpr gui::UINT kCapsKey = 6201;
  static constexpr gui::UINT kShiftKey = 6202;
  static constexpr gui::UINT kEnterKey = 6203;
  static constexpr gui::UINT kSpaceKey = 6204;
  static constexpr gui::UINT kCaretLeftKey = 6205;
  static constexpr gui::UINT kCaretRightKey = 6206;

  struct KeyRecord {
    std::unique_ptr<CBitmapSkinButton> button;
    bool isCharacter = false;
    char16_t shifted = 0;
    char16_t normal = 0;
    bool isCommand = false;
    gui::WPARAM command = 0;
    int modeKey = 0;  // 1 shift, 2 caps, 0 any other key
  };

  ~CKeyboardDlg() override;

  // The one keyboard, created hidden on first use (dialog template 201, no parent).
  static CKeyboardDlg* Instance();
  // Shows the keyboard topmost along the bottom of the screen; its command keys go to target.
  static void ShowKeyboard(gui::HWND target);
  static void HideKeyboard();
  static bool IsKeyboardVisible();
  // Destroys the keyboard at the end of the program.
  static void DestroyInstance();

  void OnKey(gui::UINT id);
  void SetMode(int mode);
  int mode() const { return mode_; }
  gui::HWND target() const { return target_; }
  CBitmapSkinButton* Key(gui::UINT id);
  int KeyboardHeight() const { return keyboardHeight_; }

 private:
  CKeyboardDlg();
  // The focus stays in the window the keyboard types into.
  bool TakesFocus() const override { return false; }
  void OnInitDialog() override;
  void OnActivate(gui::WPARAM) override {}
  // The keys stand on the dialog's own colour.
  bool OnEraseBackground(gui::HDC) override { return false; }
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  void OnDrawItem(gui::DRAWITEMSTRUCT* item) override;
  void OnPaint() override;
  void OnDestroy() override;
  void BuildKeys();
  void TypeCharacter(const KeyRecord& key);
  void ToggleMode(int modeKey);

  gui::HWND target_ = nullptr;
  gui::RECT rect_{};
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  int keyboardHeight_ = 0;
  std::map<gui::UINT, KeyRecord> keys_;
  bool visible_ = false;
  int mode_ = kNormal;
};
