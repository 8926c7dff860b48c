// Windowed form components: their windows and how those windows' messages reach the components.
#include "platform/forms/Control.h"

namespace forms {

using namespace gui;

// Receives every message of the subclassed window and hands it to the owner's OnMessage. Returning
// 0 lets the window's own procedure run.
class Control::Router : public WindowImpl {
 public:
  explicit Router(Control* owner) : owner_(owner) {}
  BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) override {
    if (msg == WM_NCDESTROY) {
      // After WM_NCDESTROY the window is gone. Clearing handle_ stops the destructor and later
      // calls from using it.
      owner_->handle_ = nullptr;
      return 0;
    }
    return owner_->OnMessage(msg, wParam, lParam, result) ? 1 : 0;
  }

 private:
  Control* owner_;
};

// The class is registered only when GetClassInfo fails, so repeated calls reuse it. A colour below
// 0 leaves the class without a background brush.
const char16_t* PlainWindowClass(const char16_t* name, int backgroundColour) {
  WNDCLASS existing;
  if (!GetClassInfo(nullptr, name, &existing)) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = name;
    if (backgroundColour >= 0) wc.hbrBackground = SysColorClassBrush(backgroundColour);
    RegisterClass(wc);
  }
  return name;
}

const char16_t* Control::ContainerClass() { return PlainWindowClass(u"FormsContainer", COLOR_BTNFACE); }

HFONT DefaultFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

Control::Control(Control* parent) : parent_(parent) {}

Control::~Control() {
  // The window is destroyed while router_ still exists, because members are destroyed after this
  // body. The font is deleted only once no window uses it.
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
  if (font_) DeleteObject(font_);
}

// WS_CHILD is added only when the parent has a window; without one the window is top-level. If
// creation fails, handle_ stays null and no router is attached.
void Control::CreateHandle(const char16_t* className, const std::u16string& text, DWORD style, DWORD exStyle, int left,
                           int top, int width, int height, UINT id) {
  HWND parentWindow = parent_ ? parent_->Handle() : nullptr;
  if (parentWindow) style |= WS_CHILD;
  handle_ = CreateWindowEx(exStyle, className, text.c_str(), style, left, top, width, height, parentWindow,
                           ControlId(id), nullptr, nullptr);
  if (!handle_) return;
  router_ = std::make_unique<Router>(this);
  router_->SubclassWindow(handle_);
  SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), 0);
}

bool Control::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT Control::DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam) {
  // With a router, this is the window's previous procedure; otherwise DefWindowProc.
  return router_ ? router_->DefaultProcessing(msg, wParam, lParam) : DefWindowProc(handle_, msg, wParam, lParam);
}

bool Control::ReflectToChildren(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return ReflectNotifications(handle_, msg, wParam, lParam, result);
}

void Control::SetBounds(int left, int top, int width, int height) { MoveWindow(handle_, left, top, width, height, 1); }

// GetWindowRect gives screen coordinates, and the rect is shifted by its converted top-left. For
// example, a screen rect (110,220)-(210,250) with the parent's client origin at (100,200) becomes
// (10,20)-(110,50).
RECT Control::Bounds() const {
  RECT r;
  GetWindowRect(handle_, &r);
  if (parent_) {
    POINT p{r.left, r.top};
    ScreenToClient(parent_->Handle(), &p);
    OffsetRect(&r, p.x - r.left, p.y - r.top);
  }
  return r;
}

void Control::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE); }

// This reads the control's own WS_VISIBLE style, so it stays true while a parent is hidden.
bool Control::Visible() const { return (GetWindowLong(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? 1 : 0); }

bool Control::Enabled() const { return IsWindowEnabled(handle_) != 0; }

void Control::SetFocus() { gui::SetFocus(handle_); }

// The handle check keeps a null focus from matching a null handle.
bool Control::Focused() const { return GetFocus() == handle_ && handle_; }

void Control::SetText(const std::string& text) {
  std::u16string wide = Utf8ToWide(text);
  // An unchanged text sends no WM_SETTEXT.
  if (WindowText(handle_) != wide) SetWindowText(handle_, wide.c_str());
}

std::string Control::Text() const { return WideToUtf8(WindowText(handle_)); }

// The new font is handed to the window, with a redraw, before the old one is deleted, so the
// window never refers to a deleted font.
void Control::SetFont(int height, int weight) {
  HFONT old = font_;
  font_ = CreateArialFont(height, weight);
  SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 1);
  if (old) DeleteObject(old);
}

void Control::Invalidate() { InvalidateRect(handle_, nullptr, 1); }

}  // namespace forms
