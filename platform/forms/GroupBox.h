// A group box: an etched frame with a caption around components it holds.
#pragma once

#include "platform/forms/Control.h"

namespace forms {

class GroupBox : public Control {
 public:
  GroupBox(Control* parent, int left, int top, int width, int height, const std::string& caption);

 protected:
  bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;

 private:
  void Paint(gui::HDC hdc);
};

}  // namespace forms
