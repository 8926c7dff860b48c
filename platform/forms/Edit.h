// An edit: one line of text with an optional password character, told of each key typed and of each change.
#pragma once

#include <functional>

#include "platform/forms/Control.h"

namespace forms {

class Edit : public Control {
 public:
  Edit(Control* parent, int left, int top, int width, int height, const std::string& text = {});

  // A character shown in place of each typed character; 0 shows the text.
  void SetPasswordChar(char16_t ch);
  char16_t PasswordChar() const;
  // 0: no limit.
  void SetMaxLength(int length);
  void SelectAll();

  // A character typed, before the edit takes it; setting it to 0 swallows it. Enter arrives as 13.
  std::function<void(char16_t& key)> OnKeyPress;
  // After the text changed, by typing or by the program.
  std::function<void()> OnChange;

 protected:
  bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;
};

}  // namespace forms
