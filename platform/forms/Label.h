// A label: a line of text on its container's colour, sized to its text.
#pragma once

#include "platform/forms/Control.h"

namespace forms {

class Label : public Control {
 public:
  Label(Control* parent, int left, int top, const std::string& caption);
  // The text; the label grows or shrinks to it.
  void SetCaption(const std::string& caption);
  std::string Caption() const { return Text(); }

 private:
  void FitToText();
};

}  // namespace forms
