// The base of every form component that has a window: bounds, visibility, enabled state, focus, text and font,
// and the routing of its window's messages to the component.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/Gui.h"

namespace forms {

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  gui::HWND Handle() const { return handle_; }
  Control* Parent() const { return parent_; }

  void SetBounds(int left, int top, int width, int height);
  gui::RECT Bounds() const;  // in the parent's client coordinates
  int Width() const { return Bounds().Width(); }
  int Height() const { return Bounds().Height(); }
  void SetVisible(bool visible);
  bool Visible() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetFocus();
  bool Focused() const;
  void SetText(const std::string& text);  // UTF-8
  std::string Text() const;
  // The face "Arial" at a pixel height (below 0: character height) and weight; the control keeps the font.
  void SetFont(int height, int weight = gui::FW_NORMAL);
  gui::HFONT Font() const { return font_; }
  void Invalidate();

 protected:
  explicit Control(Control* parent);
  // Creates the window (a child of the parent's window, or a top-level one without parent) and routes its
  // messages to OnMessage.
  void CreateHandle(const char16_t* className, const std::u16string& text, gui::DWORD style, gui::DWORD exStyle,
                    int left, int top, int width, int height, gui::UINT id = 0);
  // A message of the control's window. Answer true when handled, with the result set; otherwise the window's own
  // procedure runs.
  virtual bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result);
  gui::LRESULT DefaultHandling(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam);
  // Containers send their children's notifications back to them (at the number plus 0x2000).
  bool ReflectToChildren(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result);
  // The window class every container of the forms uses.
  static const char16_t* ContainerClass();
  // A component that draws itself whole: WM_PAINT calls paint, and there is no separate erase. True when the
  // message was one of these.
  template <class Paint>
  bool PaintMessages(gui::UINT msg, gui::LRESULT& result, Paint paint) {
    if (msg == gui::WM_ERASEBKGND) {
      result = 1;
      return true;
    }
    if (msg != gui::WM_PAINT) return false;
    gui::PAINTSTRUCT ps;
    gui::HDC hdc = gui::BeginPaint(handle_, &ps);
    paint(hdc);
    gui::EndPaint(handle_, &ps);
    result = 0;
    return true;
  }

 private:
  class Router;
  std::unique_ptr<Router> router_;
  gui::HWND handle_ = nullptr;
  Control* parent_ = nullptr;
  gui::HFONT font_ = nullptr;
};

// The default font of the forms: the window system's control font.
gui::HFONT DefaultFont();
// Registers (once per running window system) a plain window class of the forms and answers its name.
const char16_t* PlainWindowClass(const char16_t* name, int backgroundColour = -1);

}  // namespace forms
