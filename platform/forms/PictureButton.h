// A push button with a picture beside its caption (the picture's lower-left pixel colour shows as transparent).
#pragma once

#include <functional>

#include "platform/forms/Control.h"

namespace forms {

class PictureButton : public Control {
 public:
  // Pictures the forms draw themselves when no bitmap is given.
  enum class Glyph { None, Save, Ok, Cancel };

  PictureButton(Control* parent, int left, int top, int width, int height, const std::string& caption,
                Glyph glyph = Glyph::None);
  ~PictureButton() override;

  void SetCaption(const std::string& caption);
  // A bitmap the button keeps (and deletes); null goes back to the drawn glyph.
  void SetBitmap(gui::HBITMAP bitmap);
  void Click();

  std::function<void()> OnClick;

 protected:
  bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;

 private:
  void Draw(const gui::DRAWITEMSTRUCT* dis);
  Glyph glyph_;
  gui::HBITMAP bitmap_ = nullptr;
};

}  // namespace forms
