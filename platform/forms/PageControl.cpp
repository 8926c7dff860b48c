// The page control and its pages: tabs drawn by the control, one page shown at a time.
#include "platform/forms/PageControl.h"

#include <algorithm>
#include <vector>

namespace forms {

using namespace gui;

namespace {

// Width in pixels of one line of text in the given font, measured on the window's device context,
// which is released before returning.
int TextWidth(HWND hwnd, HFONT font, const std::u16string& text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size;
  GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

}  // namespace

TabSheet::TabSheet(PageControl* owner, const std::string& caption) : Control(owner), owner_(owner), caption_(caption) {
  // A page is made over the owner's display area without WS_VISIBLE; SetActivePage decides which
  // page shows.
  RECT area = owner->DisplayRect();
  CreateHandle(ContainerClass(), Utf8ToWide(caption), WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, area.left, area.top,
               area.Width(), area.Height());
}

bool TabSheet::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Every message a page receives goes to ReflectToChildren; a page adds no handling of its own.
  return ReflectToChildren(msg, wParam, lParam, result);
}

PageControl::PageControl(Control* parent, int left, int top, int width, int height) : Control(parent) {
  CreateHandle(PlainWindowClass(u"FormsPageControl", COLOR_BTNFACE), u"", WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT, left, top, width, height);
}

// The pages are destroyed here, in the derived destructor's body, before the base Control is torn
// down.
PageControl::~PageControl() { pages_.clear(); }

// Tab strip height is the font's line height plus 8 pixels of padding, e.g. 16 + 8 = 24.
int PageControl::TabHeight() const { return FontHeight() + 8; }

int PageControl::FontHeight() const {
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, Font() ? Font() : DefaultFont());
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  return tm.tmHeight;
}

RECT PageControl::DisplayRect() const {
  RECT client;
  GetClientRect(Handle(), &client);
  // Inset 4 pixels from the client edges and placed below the tabs; the max calls keep right >=
  // left and bottom >= top on a tiny client. With tabs 24 high and a 300 x 200 client this gives
  // {4, 28, 296, 196}.
  return RECT{4, TabHeight() + 4, std::max<LONG>(client.right - 4, 4), std::max<LONG>(client.bottom - 4, TabHeight() + 4)};
}

// Tabs are laid left to right from x = 2, each as wide as its caption plus 16, so one tab's
// rectangle depends on every caption before it; an index out of range gives an empty rectangle.
RECT PageControl::TabRect(int index) const {
  int left = 2;
  int height = TabHeight();
  HFONT font = Font() ? Font() : DefaultFont();
  for (int i = 0; i < int(pages_.size()); ++i) {
    int width = TextWidth(Handle(), font, Utf8ToWide(pages_[std::size_t(i)]->Caption())) + 16;
    RECT r{left, 2, left + width, height + 2};
    if (i == index) return r;
    left += width;
  }
  return RECT{};
}

TabSheet* PageControl::AddPage(const std::string& caption) {
  pages_.push_back(std::make_unique<TabSheet>(this, caption));
  // The first page added becomes active; later pages stay hidden until chosen.
  if (active_ < 0) SetActivePage(pages_.back().get());
  Invalidate();
  return pages_.back().get();
}

TabSheet* PageControl::Page(int index) const {
  return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)].get() : nullptr;
}

TabSheet* PageControl::ActivePage() const { return Page(active_); }

void PageControl::SetActivePage(TabSheet* page) {
  int index = -1;
  for (int i = 0; i < int(pages_.size()); ++i) {
    // A page not owned by this control leaves index at -1 and changes nothing, as does choosing
    // the page that is already active.
    if (pages_[std::size_t(i)].get() == page) index = i;
  }
  if (index < 0 || index == active_) return;
  active_ = index;
  // Afterwards exactly one page is visible, the active one.
  for (int i = 0; i < int(pages_.size()); ++i) pages_[std::size_t(i)]->SetVisible(i == active_);
  Invalidate();
}

void PageControl::LayoutPages() {
  // Called on WM_SIZE so that every page keeps covering the display area.
  RECT area = DisplayRect();
  for (auto& p : pages_) p->SetBounds(area.left, area.top, area.Width(), area.Height());
}

void PageControl::Paint(HDC hdc) {
  RECT client;
  GetClientRect(Handle(), &client);
  FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
  int tabHeight = TabHeight();
  // The raised frame starts 2 pixels below the tab strip's height, which matches the bottom edge
  // of the tabs.
  RECT frame{0, tabHeight + 2, client.right, client.bottom};
  DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT);
  HGDIOBJ old = SelectObject(hdc, Font() ? Font() : DefaultFont());
  SetBkMode(hdc, TRANSPARENT);
  // The active tab is drawn last: it is larger than the others and overlaps its neighbours.
  std::vector<int> order;
  for (int i = 0; i < int(pages_.size()); ++i)
    if (i != active_) order.push_back(i);
  if (active_ >= 0) order.push_back(active_);
  for (int i : order) {
    RECT tab = TabRect(i);
    bool active = i == active_;
    // The active tab grows 2 pixels on each side, and its face reaches 1 pixel further down over
    // the frame's top edge, so the tab opens into its page.
    if (active) InflateRect(&tab, 2, 2);
    RECT face{tab.left, tab.top, tab.right, tab.bottom + (active ? 1 : 0)};
    FillRect(hdc, &face, GetSysColorBrush(COLOR_BTNFACE));
    // Raised on three sides; the active tab opens into its page.
    RECT top{tab.left, tab.top, tab.right, tab.top + 1};
    RECT left{tab.left, tab.top, tab.left + 1, tab.bottom};
    RECT right{tab.right - 1, tab.top, tab.right, tab.bottom};
    RECT shade{tab.right - 2, tab.top + 1, tab.right - 1, tab.bottom};
    FillRect(hdc, &top, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    FillRect(hdc, &left, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    FillRect(hdc, &right, GetSysColorBrush(COLOR_3DDKSHADOW));
    FillRect(hdc, &shade, GetSysColorBrush(COLOR_BTNSHADOW));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    std::u16string caption = Utf8ToWide(pages_[std::size_t(i)]->Caption());
    RECT text = tab;
    DrawText(hdc, caption.c_str(), int(caption.size()), &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // Only the active tab gets a focus rectangle, 3 pixels inside it, and only while the control
    // has focus; the WM_SETFOCUS and WM_KILLFOCUS cases repaint so it appears and disappears.
    if (active && Focused()) {
      RECT focus = text;
      InflateRect(&focus, -3, -3);
      DrawFocusRect(hdc, &focus);
    }
  }
  SelectObject(hdc, old);
}

bool PageControl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Paint messages are handled first; every other message falls through to the switch.
  if (PaintMessages(msg, result, [this](HDC hdc) { Paint(hdc); })) return true;
  switch (msg) {
    case WM_SIZE:
      LayoutPages();
      // The pages are laid out, but the message is not consumed, since false is returned.
      return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      return false;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (int i = 0; i < int(pages_.size()); ++i) {
        RECT tab = TabRect(i);
        // A click outside every tab, or on the active tab, changes nothing but is still consumed.
        if (!PtInRect(&tab, p) || i == active_) continue;
        // OnChanging runs before the switch and OnChange after it; the control also takes focus,
        // so its arrow-key handling receives the next key presses.
        if (OnChanging) OnChanging();
        gui::SetFocus(Handle());
        SetActivePage(pages_[std::size_t(i)].get());
        if (OnChange) OnChange();
        break;
      }
      result = 0;
      return true;
    }
    case WM_KEYDOWN:
      if ((wParam == VK_LEFT || wParam == VK_RIGHT) && !pages_.empty()) {
        // Left and right arrows move one page and stop at the ends: from page 0, Left clamps to 0,
        // so nothing changes and no handler runs.
        int next = std::clamp(active_ + (wParam == VK_RIGHT ? 1 : -1), 0, int(pages_.size()) - 1);
        if (next != active_) {
          if (OnChanging) OnChanging();
          SetActivePage(pages_[std::size_t(next)].get());
          if (OnChange) OnChange();
        }
        result = 0;
        return true;
      }
      return false;
    default:
      return ReflectToChildren(msg, wParam, lParam, result);
  }
}

}  // namespace forms
