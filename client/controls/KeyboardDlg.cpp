// The on-screen keyboard.
#include "client/controls/KeyboardDlg.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/KeyboardLayout.h"
#include "client/controls/Layout.h"
#include "client/controls/Palette.h"
#include "client/controls/WindowClasses.h"

using namespace gui;

namespace {

constexpr int kKeyboardTemplate = 201;
// Instance creates this keyboard and DestroyInstance deletes it. The static show, hide and
// visibility calls all go through Instance, so calling any of them after DestroyInstance builds a
// new hidden keyboard.
CKeyboardDlg* g_keyboard = nullptr;

// A key takes the size of its normal picture; the table's size stands in when the picture is missing.
SIZE KeySize(const KeyboardKeyDef& def) {
  // Index 1 of a layout is the key's normal picture, and ByLayout takes the high-resolution number
  // first.
  SIZE size = GetBitmapResourceSize(ByLayout(def.highResLayout[1], def.normalLayout[1]));
  if (size.cx > 0 && size.cy > 0) return size;
  return SIZE{Hr(def.width), Hr(def.height)};
}

}  // namespace

// The screen size is read once, here: the strip is Hr(110) high and spans the full screen width at
// the bottom.
CKeyboardDlg::CKeyboardDlg() {
  screenWidth_ = ScreenWidth();
  screenHeight_ = ScreenHeight();
  keyboardHeight_ = Hr(110);
  rect_ = RECT{0, screenHeight_ - keyboardHeight_, screenWidth_, screenHeight_};
}

CKeyboardDlg::~CKeyboardDlg() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  keys_.clear();
}

CKeyboardDlg* CKeyboardDlg::Instance() {
  if (g_keyboard) return g_keyboard;
  g_keyboard = new CKeyboardDlg();
  g_keyboard->Create(nullptr, kKeyboardTemplate);
  // The empty template makes a visible window; the keyboard waits hidden until it is asked for.
  if (g_keyboard->hwnd) ShowWindow(g_keyboard->hwnd, SW_HIDE);
  return g_keyboard;
}

void CKeyboardDlg::ShowKeyboard(HWND target) {
  CKeyboardDlg* k = Instance();
  k->target_ = target;
  // The window starts one pixel left of the screen, is two pixels wider than it and reaches one
  // pixel below it. Its one-pixel border therefore falls off-screen on the left, right and bottom,
  // and only the top edge shows. SWP_NOACTIVATE leaves activation with the window being typed
  // into.
  SetWindowPos(k->hwnd, HWND_TOPMOST, -1, k->screenHeight_ - k->keyboardHeight_ + 1, k->screenWidth_ + 2,
               k->keyboardHeight_, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  k->visible_ = true;
}

void CKeyboardDlg::HideKeyboard() {
  CKeyboardDlg* k = Instance();
  // With the target cleared, a command key pressed before the next ShowKeyboard is sent to no
  // window.
  k->target_ = nullptr;
  ShowWindow(k->hwnd, SW_HIDE);
  k->visible_ = false;
}

bool CKeyboardDlg::IsKeyboardVisible() { return Instance()->visible_; }

void CKeyboardDlg::DestroyInstance() {
  delete g_keyboard;
  g_keyboard = nullptr;
}

// Null for an id that is not a key; OnDrawItem relies on this to skip other controls.
CBitmapSkinButton* CKeyboardDlg::Key(UINT id) {
  auto it = keys_.find(id);
  return it == keys_.end() ? nullptr : it->second.button.get();
}

void CKeyboardDlg::OnCommand(WORD id, WORD, LPARAM) { OnKey(id); }

void CKeyboardDlg::OnDrawItem(DRAWITEMSTRUCT* item) {
  if (CBitmapSkinButton* key = Key(item->CtlID)) key->DrawItem(item);
}

// A thin one-pixel border stands in for the dialog frame: a thicker frame would cut the lowest row of keys.
void CKeyboardDlg::OnInitDialog() {
  const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
  SetWindowLongPtr(hwnd, GWL_STYLE, style | LONG_PTR(WS_POPUP | WS_BORDER));
  const LONG_PTR exStyle = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
  // WS_EX_NOACTIVATE lets a tap on a key leave activation with the window being typed into.
  SetWindowLongPtr(hwnd, GWL_EXSTYLE, exStyle | LONG_PTR(WS_EX_NOACTIVATE));
  BuildKeys();
}

// Keys run left to right, one unit (Hr(1)) apart, and rows stack one unit apart. Rows 0, 3 and 4
// start two units in. Row 1 starts its first key's width plus three units in. Row 2 starts a
// further half of its own first key plus one unit. With a unit of 1 and first keys 19 wide, row 1
// starts at 22 and row 2 at 22 + 9 + 1 = 32.
void CKeyboardDlg::BuildKeys() {
  const int s = Hr(1);
  const auto& rows = KeyboardRows();
  int top = 2 * s;
  int rowLeft = 2 * s;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const SIZE firstSize = KeySize(rows[r].front());
    if (r == 1) rowLeft = firstSize.cx + 3 * s;
    if (r == 2) rowLeft += firstSize.cx / 2 + s;
    if (r == 3 || r == 4) rowLeft = 2 * s;
    int left = rowLeft;
    int bottom = top;
    for (const KeyboardKeyDef& def : rows[r]) {
      const SIZE size = KeySize(def);
      const UINT* pictures = IsHighRes() ? def.highResLayout : def.normalLayout;
      // Only keys with an alternate pressed picture count as letters, which in the table means the
      // keys added by AddLetters.
      const bool letter = pictures[2] != 0;
      // A repeated id would replace the earlier key's record and button.
      KeyRecord& key = keys_[def.id];
      key.button = std::make_unique<CBitmapSkinButton>();
      key.button->CreateButton(hwnd, def.id, left, top, size.cx, size.cy, true, false, def.modeKey != 0, letter);
      key.button->LoadStateBitmaps(pictures[0], pictures[1], pictures[2], pictures[3]);
      key.isCharacter = def.normal != 0;
      key.normal = def.normal;
      key.shifted = def.shifted;
      key.isCommand = def.command != 0;
      key.command = WPARAM(def.command);
      key.modeKey = def.modeKey;
      left += size.cx + s;
      // The row's height is taken from its last key, so the next row starts under that key.
      bottom = top + size.cy;
    }
    top = bottom + s;
  }
}

void CKeyboardDlg::OnKey(UINT id) {
  auto it = keys_.find(id);
  if (it == keys_.end()) return;
  const KeyRecord& key = it->second;
  // A key is tried first as a character, then as a command, then as a mode key; a key that is none
  // of these does nothing.
  if (key.isCharacter) {
    TypeCharacter(key);
    return;
  }
  if (key.isCommand) {
    // The target tells the command keys apart by this wParam, as the input dialog does for Enter.
    // SendMessage waits until the target has handled it.
    SendMessage(target_, WM_FRQ_KEYBOARD, key.command, 0);
    return;
  }
  if (key.modeKey) ToggleMode(key.modeKey);
}

void CKeyboardDlg::TypeCharacter(const KeyRecord& key) {
  // Shift and caps both type the shifted character. Shift holds for one character only: it is
  // unchecked and the mode returns to normal, while caps stays until it is pressed again.
  const UINT character = mode_ == kNormal ? key.normal : key.shifted;
  const UINT shiftState = 3;
  // Characters are posted with no window, unlike command keys, which go to target_.
  PostKeybdMessage(nullptr, 0, 3, 1, &shiftState, &character);
  if (mode_ != kShift) return;
  if (CBitmapSkinButton* shift = Key(kShiftKey)) shift->checked = 0;
  SetMode(kNormal);
}

// Shift and caps exclude each other: pressing one releases the other, pressing it again returns to normal.
void CKeyboardDlg::ToggleMode(int modeKey) {
  // In normal mode, pressing shift unchecks caps and selects shift, and pressing shift again
  // returns to normal. Pressing caps while in shift unchecks shift and selects caps.
  const UINT other = modeKey == kShift ? kCapsKey : kShiftKey;
  if (CBitmapSkinButton* otherKey = Key(other)) otherKey->checked = 0;
  SetMode(mode_ == modeKey ? kNormal : modeKey);
}

void CKeyboardDlg::SetMode(int mode) {
  const bool alternate = mode == kShift || mode == kCaps;
  // Every key switches picture set in both shift and caps modes, not only the letters.
  for (auto& [id, key] : keys_) key.button->SetAlternate(alternate);
  mode_ = mode;
  // RDW_ALLCHILDREN with RDW_UPDATENOW repaints every key at once, so the new pictures show before
  // the next tap.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CKeyboardDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // The insets are 3 and 6 in the high-resolution layout and 1 and 3 otherwise. The outline's
  // bottom follows keyboardHeight_, not the client height.
  const int inset = ByLayout(3, 1);
  const int bottomInset = ByLayout(6, 3);
  const POINT outline[] = {{0, 0},
                           {client.right - inset, 0},
                           {client.right - inset, keyboardHeight_ - bottomInset},
                           {client.left, keyboardHeight_ - bottomInset},
                           {0, 0}};
  Polyline(hdc, outline, 5);
  EndPaint(hwnd, &ps);
}

// Each key's window is destroyed and its handle cleared, but the button objects stay in keys_
// until the destructor clears the map.
void CKeyboardDlg::OnDestroy() {
  for (auto& [id, key] : keys_) {
    if (key.button->hwnd) DestroyWindow(key.button->hwnd);
    key.button->hwnd = nullptr;
  }
}
