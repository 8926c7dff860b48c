// The message box: a modal dialog the window system lays out and draws itself.
#include <algorithm>

#include "platform/gui/ControlsCore.h"
#include "platform/gui/Dialogs.h"

namespace gui::core {

namespace {

// Control id of the body text item; BoxProc's WM_COMMAND handling ignores any id not in the button
// list, so this id never closes the box.
constexpr int kTextId = 0xFFFF;

// Lives in MessageBox's stack frame for the whole modal call; its address travels as the dialog's
// init parameter and is kept in DWL_USER, so BoxProc reads it until DialogBoxIndirectParam
// returns. labels is parallel to buttons, index for index.
struct BoxData {
  std::vector<int> buttons;
  std::vector<std::u16string> labels;  // one per button
  int defaultButton = IDOK;
  HFONT font = nullptr;
  MessageBoxRecord record;
  MessageBoxObserver observer;
};

// Function-local static, read and replaced only with Mutex() held (SetMessageBoxObserver and the
// copy MessageBox takes before opening a box).
MessageBoxObserver& Observer() {
  static MessageBoxObserver observer;
  return observer;
}

MessageBoxLabelSource& LabelSource() {
  static MessageBoxLabelSource source;
  return source;
}

// Only the MB_TYPEMASK bits choose the set; any other value, including plain OK, gives one OK
// button. The order is the left-to-right layout order, and the default-button index from the type
// counts into it.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

const char16_t* DefaultLabelOf(int id) {
  switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"Abort";
    case IDRETRY: return u"Retry";
    case IDIGNORE: return u"Ignore";
    case IDYES: return u"Yes";
    case IDNO: return u"No";
    default: return u"";
  }
}

// data is null for any message that arrives before WM_INITDIALOG, since DWL_USER is only filled
// there.
LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<BoxData*>(GetWindowLongPtr(hwnd, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      data = reinterpret_cast<BoxData*>(lParam);
      SetWindowLongPtr(hwnd, DWL_USER, lParam);
      // Every child gets the box's font, because the text and buttons were measured in that font.
      EnumChildWindows(hwnd, [&](HWND c) {
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), 0);
        return true;
      });
      // The default button is recorded as the dialog's focus under the window lock; if the dialog
      // has no such child, focus is left as it is.
      if (HWND b = GetDlgItem(hwnd, data->defaultButton)) {
        Lock lock(Mutex());
        if (Window* w = Find(hwnd)) w->dialogFocus = b;
      }
      // The observer runs twice per box: here with hwnd set and no answer yet, and again after the
      // dialog ends with answer filled in.
      data->record.hwnd = hwnd;
      if (data->observer) data->observer(data->record);
      return 0;
    }
    case WM_COMMAND: {
      if (!data) return 0;
      int id = LOWORD(wParam);
      bool known = std::find(data->buttons.begin(), data->buttons.end(), id) != data->buttons.end();
      // Escape or the close box on a one-button box maps IDCANCEL onto that button, e.g. an OK box
      // answers IDOK. On a Yes/No box IDCANCEL is not a button, so it is ignored and the box stays
      // open.
      if (!known && id == IDCANCEL && data->buttons.size() == 1) {
        id = data->buttons[0];
        known = true;
      }
      if (known) EndDialog(hwnd, id);
      // Every WM_COMMAND reports 1, handled or not.
      return 1;
    }
    default:
      return 0;
  }
}

// The button's text: the program's, else the window system's own. The source is called without the lock held, as
// it runs the program's code.
std::u16string LabelOf(int id) {
  MessageBoxLabelSource source;
  {
    Lock lock(Mutex());
    source = LabelSource();
  }
  // An empty label from the program falls back: a source returning u"" for IDYES yields "Yes"; an
  // id with no built-in label yields an empty string.
  std::u16string label = source ? source(id) : std::u16string();
  return label.empty() ? std::u16string(DefaultLabelOf(id)) : label;
}

}  // namespace

}  // namespace gui::core

namespace gui {

using namespace core;

// A box already open keeps the observer it copied when it opened; the new one applies from the
// next box.
void SetMessageBoxObserver(MessageBoxObserver observer) {
  Lock lock(Mutex());
  Observer() = std::move(observer);
}

void SetMessageBoxLabelSource(MessageBoxLabelSource source) {
  Lock lock(Mutex());
  LabelSource() = std::move(source);
}

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // A null text gives an empty body and a null caption gives the title "Error".
  std::u16string body = text ? text : u"";
  std::u16string title = caption ? caption : u"Error";
  BoxData data;
  data.buttons = ButtonsOf(type);
  for (int id : data.buttons) data.labels.push_back(LabelOf(id));
  // The default is picked by bits 8 to 11 of the type and clamped to the last button: a value of 2
  // on a Yes/No box gives min(2, 1) = 1, so No is the default.
  std::size_t defIndex = std::min<std::size_t>((type >> 8) & 0xF, data.buttons.size() - 1);
  data.defaultButton = data.buttons[defIndex];
  int screenW = GetSystemMetrics(SM_CXSCREEN);
  int scale = SystemScale();
  int fontHeight = SystemFontHeight();
  {
    Lock lock(Mutex());
    data.font = SystemFont(-fontHeight, FW_NORMAL);
  }
  // Measure the text and the buttons in the box's font.
  HDC hdc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, data.font);
  int margin = fontHeight;
  // Text wraps at three quarters of the screen less both margins, never narrower than 100: a
  // screen 1920 wide with margin 16 gives 1440 - 32 = 1408.
  int maxText = std::max(100, screenW * 3 / 4 - 2 * margin);
  RECT textRect{0, 0, maxText, 0};
  // DT_CALCRECT only measures: textRect is grown to the wrapped text's size and nothing is drawn.
  DrawText(hdc, body.c_str(), int(body.size()), &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  int buttonH = fontHeight + 12 * scale;
  // All buttons share one width: at least five font heights, widened to the widest label plus 16 *
  // scale.
  int buttonW = fontHeight * 5;
  for (const std::u16string& label : data.labels) {
    SIZE size;
    GetTextExtentPoint32(hdc, label.c_str(), int(label.size()), &size);
    buttonW = std::max<int>(buttonW, size.cx + 16 * scale);
  }
  SIZE captionSize;
  GetTextExtentPoint32(hdc, title.c_str(), int(title.size()), &captionSize);
  SelectObject(hdc, old);
  ReleaseDC(nullptr, hdc);
  int gap = margin / 2;
  int buttonsW = int(data.buttons.size()) * buttonW + (int(data.buttons.size()) - 1) * gap;
  // The client is as wide as the widest of the text, the button row and the caption with 60 *
  // scale to spare, then capped at the screen width.
  int clientW = std::max({int(textRect.Width()) + 2 * margin, buttonsW + 2 * margin, int(captionSize.cx) + 60 * scale});
  clientW = std::min(clientW, screenW);
  // Top margin, text (at least one line tall), margin, button row, bottom margin.
  int clientH = margin + std::max<int>(textRect.Height(), fontHeight) + margin + buttonH + margin;
  int frame = GetSystemMetrics(SM_CXDLGFRAME);
  int width = clientW + 2 * frame;
  int height = clientH + 2 * frame + GetSystemMetrics(SM_CYCAPTION);
  RECT work = GetWorkArea();
  RECT area = work;
  // With an owner the box is centred over the owner's top-level window, otherwise over the work
  // area.
  if (owner) GetWindowRect(GetAncestor(owner, GA_ROOT), &area);

  DialogTemplate t;
  t.className = WC_MESSAGEBOX;
  // A box that cannot be cancelled (Yes/No, Abort/Retry/Ignore) has no close box: the caption's X would answer
  // neither of its choices.
  bool cancellable = data.buttons.size() == 1 ||
                     std::find(data.buttons.begin(), data.buttons.end(), IDCANCEL) != data.buttons.end();
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE | (cancellable ? WS_SYSMENU : 0);
  t.exStyle = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
  t.cx = width;
  t.cy = height;
  // The clamp keeps the box inside the work area; the max keeps clamp's upper bound at or above
  // its lower one when the box is wider than the work area, pinning it to the left edge instead.
  t.x = std::clamp(int(area.left + (area.Width() - width) / 2), int(work.left), std::max<int>(work.left, work.right - width));
  t.y = std::clamp(int(area.top + (area.Height() - height) / 2), int(work.top), std::max<int>(work.top, work.bottom - height));
  t.caption = title;
  DialogItemTemplate label;
  label.className = WC_STATIC;
  label.text = body;
  label.id = kTextId;
  label.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.x = margin;
  label.y = margin;
  label.cx = clientW - 2 * margin;
  label.cy = std::max<int>(textRect.Height(), fontHeight);
  t.items.push_back(label);
  // The button row is centred: with clientW 400 and buttonsW 250 the first button starts at 75,
  // and each next one buttonW + gap further right.
  int x = (clientW - buttonsW) / 2;
  for (std::size_t i = 0; i < data.buttons.size(); ++i) {
    const int id = data.buttons[i];
    DialogItemTemplate b;
    b.className = WC_BUTTON;
    b.text = data.labels[i];
    b.id = id;
    b.style = WS_VISIBLE | WS_TABSTOP | (id == data.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    b.x = x;
    b.y = clientH - margin - buttonH;
    b.cx = buttonW;
    b.cy = buttonH;
    t.items.push_back(b);
    x += buttonW + gap;
  }
  data.record.owner = owner;
  data.record.caption = title;
  data.record.text = body;
  data.record.type = type;
  {
    Lock lock(Mutex());
    data.observer = Observer();
  }
  // Blocks in the modal loop until EndDialog; data stays valid throughout because this frame does
  // not return until then.
  INT_PTR result = DialogBoxIndirectParam(nullptr, t, owner, BoxProc, reinterpret_cast<LPARAM>(&data));
  data.record.answer = int(result);
  if (data.observer) data.observer(data.record);
  return int(result);
}

}  // namespace gui
