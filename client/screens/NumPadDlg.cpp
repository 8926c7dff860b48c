// The number pad dialog.
#include "client/screens/NumPadDlg.h"

#include <charconv>
#include <mutex>
#include <string>

#include "client/controls/Layout.h"
#include "client/screens/ScreenShell.h"
#include "platform/os/WideFormat.h"

using namespace gui;

namespace {

// One-shot timer that brings the pad to the front again kFrontDelayMs after OnInitDialog; OnTimer
// kills it after its first tick.
constexpr UINT_PTR kFrontTimer = 1;
constexpr UINT kFrontDelayMs = 100;

// Kinds of layout record; kEnd marks the last record of a table, and every loop over a table stops
// there.
enum RecordKind { kEnd = 0, kKey = 2, kLabel = 3, kDisplay = 4 };

// One control of the pad's layout: kind, position and size, identifier, the key's picture and character.
struct ControlRecord {
  int kind;
  int left, top, width, height;
  UINT id;
  UINT bitmap;
  char16_t character;
};

// Label fonts: the display field 42 (18) bold, the caption the system's, the second label 32 (16) bold.
struct LabelFont {
  int height;
  int weight;
};

// High-resolution layout: four key columns 81 px apart from x 84, four rows 81 px apart from y
// 200, each key 68 x 68, and only '0' and '.' in the bottom row. Keys with character 0 are OK,
// Cancel and Backspace, which OnCommand handles by id.
constexpr ControlRecord kHighRes[] = {
    {kDisplay, 84, 100, 311, 50, 202, 0, 0},
    {kLabel, 1, 1, 478, 54, 200, 0, 0},
    {kLabel, 1, 50, 478, 54, 201, 0, 0},
    {kKey, 84, 200, 68, 68, 203, 222, u'7'},
    {kKey, 165, 200, 68, 68, 204, 224, u'8'},
    {kKey, 246, 200, 68, 68, 205, 226, u'9'},
    {kKey, 327, 200, 68, 68, 206, 228, 0},
    {kKey, 84, 281, 68, 68, 207, 216, u'4'},
    {kKey, 165, 281, 68, 68, 208, 218, u'5'},
    {kKey, 246, 281, 68, 68, 209, 220, u'6'},
    {kKey, 327, 281, 68, 68, 210, 204, 0},
    {kKey, 84, 362, 68, 68, 211, 210, u'1'},
    {kKey, 165, 362, 68, 68, 212, 212, u'2'},
    {kKey, 246, 362, 68, 68, 213, 214, u'3'},
    {kKey, 327, 362, 68, 68, 214, 203, 0},
    {kKey, 84, 443, 68, 68, 215, 208, u'0'},
    {kKey, 327, 443, 68, 68, 216, 206, u'.'},
    {kEnd, 0, 0, 0, 0, 0, 0, 0},
};

// Normal layout, with the same ids and order as kHighRes: columns 40 px apart from x 43, rows 32
// px apart from y 100, keys 34 x 27.
constexpr ControlRecord kNormal[] = {
    {kDisplay, 43, 50, 154, 26, 202, 0, 0},
    {kLabel, 1, 1, 238, 23, 200, 0, 0},
    {kLabel, 1, 21, 238, 23, 201, 0, 0},
    {kKey, 43, 100, 34, 27, 203, 223, u'7'},
    {kKey, 83, 100, 34, 27, 204, 225, u'8'},
    {kKey, 123, 100, 34, 27, 205, 227, u'9'},
    {kKey, 163, 100, 34, 27, 206, 230, 0},
    {kKey, 43, 132, 34, 27, 207, 217, u'4'},
    {kKey, 83, 132, 34, 27, 208, 219, u'5'},
    {kKey, 123, 132, 34, 27, 209, 221, u'6'},
    {kKey, 163, 132, 34, 27, 210, 205, 0},
    {kKey, 43, 164, 34, 27, 211, 211, u'1'},
    {kKey, 83, 164, 34, 27, 212, 213, u'2'},
    {kKey, 123, 164, 34, 27, 213, 215, u'3'},
    {kKey, 163, 164, 34, 27, 214, 202, 0},
    {kKey, 43, 196, 34, 27, 215, 209, u'0'},
    {kKey, 163, 196, 34, 27, 216, 207, u'.'},
    {kEnd, 0, 0, 0, 0, 0, 0, 0},
};

// Only the display field and the second label get bold fonts; every other id, the caption among
// them, takes the default.
LabelFont FontOf(UINT id) {
  switch (id) {
    case CNumPadDlg::kDisplayId: return {ByLayout(42, 18), FW_BOLD};
    case CNumPadDlg::kSecondLabelId: return {Hr(16), FW_BOLD};
    default: return {Hr(12), FW_NORMAL};
  }
}

// Every lookup goes through here, so the current resolution decides both which controls are
// created and where NumPadKeyRect places them.
const ControlRecord* LayoutTable() { return IsHighRes() ? kHighRes : kNormal; }

// Answers the character a key types, or 0 for the command keys, the labels, the display and ids
// not in the table.
char16_t KeyCharacter(UINT id) {
  for (const ControlRecord* r = LayoutTable(); r->kind != kEnd; ++r) {
    if (r->id == id) return r->character;
  }
  return 0;
}

// The text is shared between SetNumPadDefaultText and the next pad to open; every access holds
// g_defaultLock.
std::mutex g_defaultLock;
std::u16string g_defaultText;

// The swap with an empty string hands the text over and empties the global in one locked step, so
// only one pad ever shows it.
std::u16string TakeDefaultText() {
  std::lock_guard<std::mutex> lock(g_defaultLock);
  std::u16string text;
  text.swap(g_defaultText);
  return text;
}

}  // namespace

// Example: on the high-resolution layout key 207 ('4') gives {84, 281, 152, 349}. Label and
// display records are skipped, so their ids also answer an empty RECT.
RECT NumPadKeyRect(UINT keyId) {
  for (const ControlRecord* r = LayoutTable(); r->kind != kEnd; ++r) {
    if (r->kind == kKey && r->id == keyId) return RECT{r->left, r->top, r->left + r->width, r->top + r->height};
  }
  return RECT{};
}

void SetNumPadDefaultText(std::u16string_view text) {
  std::lock_guard<std::mutex> lock(g_defaultLock);
  g_defaultText = text;
}

std::u16string NumPadDefaultText() {
  std::lock_guard<std::mutex> lock(g_defaultLock);
  return g_defaultText;
}

// Destroys the window here if it still exists when the object goes.
CNumPadDlg::~CNumPadDlg() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

// The length limit holds only for this run and falls back to kDefaultMaxLength afterwards;
// m_AmountDue 0 keeps the pad in entry mode.
void CNumPadDlg::Run(std::u16string_view caption, int maxLength, std::u16string_view secondLabel) {
  m_Caption = caption;
  m_SecondLabel = secondLabel;
  m_AmountDue = 0;
  m_MaxLength = maxLength;
  RunModal();
  m_MaxLength = kDefaultMaxLength;
}

// m_MaxLength is not set here, so the pad keeps its current limit; afterwards the amount due
// returns to 0, which puts the object back in entry mode.
void CNumPadDlg::RunChangeCalculator(std::u16string_view caption, std::u16string_view secondLabel, double amountDue,
                                     std::u16string_view changeFormat) {
  m_Caption = caption;
  m_SecondLabel = secondLabel;
  m_AmountDue = amountDue;
  m_ChangeFormat = changeFormat;
  RunModal();
  m_AmountDue = 0;
  m_MaxLength = kDefaultMaxLength;
}

void CNumPadDlg::RunModal() {
  // Cleared before the modal loop so no result from an earlier run survives; OnInitDialog then
  // fills it with the default text.
  m_Result.clear();
  DoModal(GetActiveWindow(), kTemplate);
}

std::u16string CNumPadDlg::DisplayText() const {
  HWND display = GetDlgItem(hwnd, int(kDisplayId));
  return display ? WindowText(display) : std::u16string();
}

void CNumPadDlg::OnInitDialog() {
  SetKeyTargetWindow(hwnd);
  // The default text is taken, and emptied globally, before the controls exist, so that
  // CreateControls shows it in the display.
  m_Result = TakeDefaultText();
  if (m_Result.size() > kResultMax) m_Result.resize(kResultMax);
  // The pad covers its parent's client area, or the whole screen when it has no parent.
  RECT area{0, 0, ScreenWidth(), ScreenHeight()};
  if (HWND parent = GetParent(hwnd)) GetClientRect(parent, &area);
  MoveWindow(hwnd, 0, 0, area.Width(), area.Height(), 0);
  CreateControls();
  SetTimer(hwnd, kFrontTimer, kFrontDelayMs, nullptr);
  ShowFullScreen(hwnd);
}

void CNumPadDlg::CreateControls() {
  // Clearing first means running this again rebuilds the controls instead of doubling them.
  m_Keys.RemoveAllCells();
  m_Labels.clear();
  for (const ControlRecord* r = LayoutTable(); r->kind != kEnd; ++r) {
    if (r->kind == kKey) {
      CMenuCell cell;
      cell.style = kStyleBitmap;
      cell.id = int(r->id);
      cell.left = r->left;
      cell.top = r->top;
      cell.width = r->width;
      cell.height = r->height;
      cell.bitmaps[0] = r->bitmap;
      cell.bitmaps[1] = r->bitmap;
      cell.visible = 1;
      cell.enabled = 1;
      m_Keys.AddCell(cell);
      continue;
    }
    const LabelFont font = FontOf(r->id);
    // Only the display gets a border; every label is centred both ways.
    const DWORD style = r->kind == kDisplay ? (SS_CENTER | SS_CENTERIMAGE | WS_BORDER) : (SS_CENTER | SS_CENTERIMAGE);
    m_Labels.push_back(std::make_unique<CStaticLabel>(hwnd, r->id, r->left, r->top, r->width, r->height, style,
                                                      font.height, font.weight));
  }
  // Records the height the display was created with, so FitDisplayFont makes a new font only when
  // the fitted height differs.
  m_DisplayFontHeight = FontOf(kDisplayId).height;
  SetDisplayText(m_Result);
  SetDlgItemText(hwnd, int(kCaptionId), m_Caption.c_str());
  SetDlgItemText(hwnd, int(kSecondLabelId), m_SecondLabel.c_str());
}

void CNumPadDlg::OnTimer(UINT_PTR id) {
  if (id != kFrontTimer) return;
  ShowFullScreen(hwnd);
  KillTimer(hwnd, kFrontTimer);
}

void CNumPadDlg::OnLButtonUp(WPARAM, LPARAM lParam) {
  const int id = m_Keys.HitTestId(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  if (id != 0) PostMessage(hwnd, WM_COMMAND, WPARAM(id), lParam);
}

void CNumPadDlg::OnCommand(WORD id, WORD, LPARAM) {
  switch (id) {
    case kOkKey:
      Accept();
      return;
    // Cancel empties the result before ending with 0, so Result() is empty after Cancel.
    case kCancelKey:
      m_Result.clear();
      EndDialog(0);
      return;
    case kBackspaceKey:
      Backspace();
      return;
    default:
      // Keys without a character and unknown ids are ignored.
      if (const char16_t ch = KeyCharacter(id)) AppendKey(ch);
      return;
  }
}

void CNumPadDlg::SetDisplayText(const std::u16string& text) {
  SetDlgItemText(hwnd, int(kDisplayId), text.c_str());
  FitDisplayFont(text);
}

// A long entry gets a smaller font, so that the display never cuts what was typed.
void CNumPadDlg::FitDisplayFont(const std::u16string& text) {
  HWND display = GetDlgItem(hwnd, int(kDisplayId));
  if (!display) return;
  RECT client;
  GetClientRect(display, &client);
  const int room = client.Width() - Hr(4);
  const LabelFont base = FontOf(kDisplayId);
  HDC hdc = GetDC(display);
  int height = base.height;
  // Tries heights from the base downward in steps of Hr(1) and stops at the first whose text
  // extent fits room; if none fits, the loop ends at its lower bound. Each trial font is deleted
  // right after it is measured.
  for (; height > Hr(8); height -= Hr(1)) {
    HFONT font = CreateArialFont(height, base.weight);
    HGDIOBJ old = SelectObject(hdc, font);
    SIZE extent{};
    GetTextExtentPoint32(hdc, text.c_str(), int(text.size()), &extent);
    SelectObject(hdc, old);
    DeleteObject(font);
    if (extent.cx <= room) break;
  }
  ReleaseDC(display, hdc);
  // When the fitted height equals the one in use, no font is made, so typing that stays within the
  // width creates no GDI objects.
  if (height == m_DisplayFontHeight) return;
  m_DisplayFontHeight = height;
  HFONT font = CreateArialFont(height, base.weight);
  // The new font is set before the old one is deleted, so the display never holds a deleted font.
  SendMessage(display, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  if (m_DisplayFont) DeleteObject(m_DisplayFont);
  m_DisplayFont = font;
}

void CNumPadDlg::AppendKey(char16_t ch) {
  std::u16string text = DisplayText();
  // Example: with maxLength 4 and "1234" shown, a fifth key is ignored; a maxLength of 0 or less
  // blocks every key.
  if (int(text.size()) >= m_MaxLength) return;
  text.push_back(ch);
  SetDisplayText(text);
}

void CNumPadDlg::Backspace() {
  std::u16string text = DisplayText();
  if (text.empty()) return;
  text.pop_back();
  SetDisplayText(text);
}

void CNumPadDlg::Accept() {
  // IsChangeCalculator needs an amount due of at least 0.00001, so a change-calculator run with 0
  // or less due behaves as entry mode and OK ends it.
  if (IsChangeCalculator()) {
    ShowChange();
    return;
  }
  m_Result = DisplayText();
  // The result is cut to kResultMax whatever m_MaxLength allowed.
  if (m_Result.size() > kResultMax) m_Result.resize(kResultMax);
  EndDialog(1);
}

void CNumPadDlg::ShowChange() {
  const std::u16string typed = DisplayText();
  if (typed.empty()) return;
  // Each UTF-16 unit is narrowed to one char; the keys only type digits and '.'.
  const std::string number(typed.begin(), typed.end());
  double paid = 0;
  // When no number parses, from_chars leaves paid at 0, so the change shown is the negated amount
  // due.
  std::from_chars(number.data(), number.data() + number.size(), paid);
  // Example: "50" typed with 42.5 due gives 7.5, written with m_ChangeFormat over the caption.
  const std::u16string change = os::WFormat(m_ChangeFormat, paid - m_AmountDue);
  SetDlgItemText(hwnd, int(kCaptionId), change.c_str());
}

void CNumPadDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  // The keys are painted only while the window is visible.
  if (IsWindowVisible(hwnd)) m_Keys.Paint(hdc);
  EndPaint(hwnd, &ps);
}

void CNumPadDlg::OnDestroy() {
  KillTimer(hwnd, kFrontTimer);
  m_Labels.clear();
  // The display is detached from m_DisplayFont before that font is deleted.
  if (HWND display = GetDlgItem(hwnd, int(kDisplayId))) SendMessage(display, WM_SETFONT, 0, 0);
  if (m_DisplayFont) DeleteObject(m_DisplayFont);
  m_DisplayFont = nullptr;
}
