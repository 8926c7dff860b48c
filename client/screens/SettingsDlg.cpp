// The settings dialog.
#include "client/screens/SettingsDlg.h"

#include <charconv>
#include <string>

#include "client/controls/ControlHelpers.h"
#include "client/controls/Layout.h"
#include "client/core/ClientSettings.h"
#include "client/core/Strings.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/ScreenShell.h"
#include "platform/os/WideFormat.h"

using namespace gui;

namespace {

constexpr int kVersionText = 0;   // "Version %s"
constexpr int kSaveText = 6;      // "Save settings"
constexpr int kSureText = 47;     // "Are you sure?"
constexpr int kEntryMax = 19;

}  // namespace

// Reads the digits as a decimal number and returns 0 for anything else. Text longer than five
// characters is refused first, so the sum stays at most 99999 and cannot overflow. For example,
// "65536" parses to 65536, which fails the range test and gives 0, and "0" also gives 0.
int ParsePort(std::u16string_view text) {
  if (text.empty() || text.size() > 5) return 0;
  int port = 0;
  for (char16_t ch : text) {
    if (ch < u'0' || ch > u'9') return 0;
    port = port * 10 + (ch - u'0');
  }
  return port >= 1 && port <= 65535 ? port : 0;
}

bool IsDottedAddress(std::u16string_view text) {
  for (int part = 0;; ++part) {
    const std::size_t dot = text.find(u'.');
    const std::u16string_view number = text.substr(0, dot);
    // One to three digits, no leading zero (a resolver may read "010" as eight), at most 255.
    if (number.empty() || number.size() > 3 || (number.size() > 1 && number[0] == u'0')) return false;
    int value = 0;
    for (char16_t ch : number) {
      if (ch < u'0' || ch > u'9') return false;
      value = value * 10 + (ch - u'0');
    }
    if (value > 255) return false;
    // The fourth number must end the text, so "1.2.3.4.5" fails here. A missing dot before then
    // fails on the next line, as in "1.2.3".
    if (part == 3) return dot == std::u16string_view::npos;
    if (dot == std::u16string_view::npos) return false;
    text.remove_prefix(dot + 1);
  }
}

// The window is destroyed before the font is deleted, so no push button still holds the font
// through WM_SETFONT when it goes.
CSettingsDlg::~CSettingsDlg() {
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (m_ButtonFont) DeleteObject(m_ButtonFont);
}

INT_PTR CSettingsDlg::Run(HWND owner) { return DoModal(owner, kTemplate); }

void CSettingsDlg::OnInitDialog() {
  SetKeyTargetWindow(hwnd);
  MoveWindow(hwnd, 0, 0, ScreenWidth(), ScreenHeight(), 0);
  CreateControls();
  UpdateAddressLine();
}

// Positions come from a grid of eighths of the screen. Screens under 321 pixels high get 42-pixel
// IP and port buttons 52 apart instead of 84 and 104, which keeps a 10 or 20 pixel gap.
void CSettingsDlg::CreateControls() {
  const int W = ScreenWidth();
  const int H = ScreenHeight();
  const int cw = W / 8;
  const int ch = H / 8;
  const SIZE corner = GetBitmapResourceSize(ByLayout(241u, 240u));
  const int labelHeight = Hr(16);
  const int labelFont = Hr(14);
  const int buttonHeight = Hr(21);
  const bool small = H < 321;
  const int smallWidth = small ? 42 : 84;

  // m_Buttons owns every button. The vector holds unique_ptrs, so m_Close and m_Exit stay valid
  // while the vector grows.
  auto button = [this]() -> CFRQBmpBtn& {
    m_Buttons.push_back(std::make_unique<CFRQBmpBtn>());
    return *m_Buttons.back();
  };
  auto label = [this](UINT id, int x, int y, int w, int h, DWORD style, int font) {
    m_Labels.push_back(std::make_unique<CStaticLabel>(hwnd, id, x, y, w, h, style, font, FW_NORMAL));
  };

  m_Close = &button();
  m_Close->CreateBitmapButton(hwnd, kCloseButton, 0, 0, corner.cx, corner.cy, ByLayout(241u, 240u));
  m_Exit = &button();
  m_Exit->CreateBitmapButton(hwnd, kExitButton, W - corner.cx, 0, corner.cx, corner.cy, ByLayout(303u, 302u));
  label(kTitleLabel, corner.cx + 2, 1, W - 2 * (corner.cx + 2), labelHeight, SS_CENTER, labelFont);
  SetDlgItemText(hwnd, kTitleLabel, GetString(kTextSettings));
  label(kVersionLabel, cw, 2 * ch, W - 2 * cw, labelHeight, SS_LEFT, labelFont);
  const std::u16string version = os::WFormat(GetString(kVersionText), kProgramVersion);
  SetDlgItemText(hwnd, kVersionLabel, version.c_str());
  m_ButtonFont = CreateControlFont(labelFont, FW_NORMAL);
  // All three push buttons get m_ButtonFont, which is created just before them.
  for (HWND push : {button().CreatePushButton(hwnd, kSaveButton, cw, 5 * ch, W - 2 * cw, buttonHeight, GetString(kSaveText)),
                    button().CreatePushButton(hwnd, kAddressButton, cw, 6 * ch, smallWidth, buttonHeight, u"IP"),
                    button().CreatePushButton(hwnd, kPortButton, cw + (small ? 52 : 104), 6 * ch, smallWidth,
                                              buttonHeight, GetString(kTextPort))}) {
    SendMessage(push, WM_SETFONT, reinterpret_cast<WPARAM>(m_ButtonFont), 0);
  }
  label(kAddressLabel, cw, 7 * ch, W - 2 * cw, labelHeight, SS_LEFT, labelFont);
}

void CSettingsDlg::UpdateAddressLine() {
  const std::string ip = g_Settings.SERV.IP;
  // Each byte of the stored address is widened to one character, with no decoding.
  const std::u16string address(ip.begin(), ip.end());
  const std::u16string line = os::WFormat(u"%s: %i", address, static_cast<int>(g_Settings.SERV.PORT));
  SetDlgItemText(hwnd, kAddressLabel, line.c_str());
}

void CSettingsDlg::OnDrawItem(DRAWITEMSTRUCT* dis) {
  // Only these two bitmap buttons are drawn here. The null checks cover draw requests that arrive
  // before CreateControls sets the pointers.
  if (dis->CtlID == kCloseButton && m_Close) m_Close->DrawBitmap(dis);
  if (dis->CtlID == kExitButton && m_Exit) m_Exit->DrawBitmap(dis);
}

void CSettingsDlg::OnCommand(WORD id, WORD, LPARAM) {
  switch (id) {
    case kCloseButton:
      EndDialog(0);
      return;
    case kExitButton:
      OnExit();
      return;
    case kSaveButton:
      SaveSettingsFromDialog();
      return;
    case kAddressButton:
      ChangeAddress();
      return;
    case kPortButton:
      ChangePort();
      return;
    default:
      return;
  }
}

void CSettingsDlg::OnExit() {
  // Only a Yes ends the dialog with -1. Run returns that value, and its caller treats it as
  // leaving the program.
  if (ScreenMessage(hwnd, kSureText, kTitleMessage, MB_YESNO) != IDYES) return;
  SetKeyTargetWindow(hwnd);
  EndDialog(-1);
}

// Address and port changes live only in g_Settings until this write.
void CSettingsDlg::SaveSettingsFromDialog() { WriteSettingsFile(); }

void CSettingsDlg::ChangeAddress() {
  CNumPadDlg pad;
  pad.Run(u"IP", kEntryMax);
  SetKeyTargetWindow(hwnd);
  // An empty result changes nothing.
  if (pad.Result().empty()) return;
  // An address no connection could use ("1..2") is refused: saved, it would keep every waiter out from then on.
  if (!IsDottedAddress(pad.Result())) {
    ScreenMessage(hwnd, kTextBadAddress, kTitleError, MB_OK);
    return;
  }
  // The buffer has room for kEntryMax characters plus spare for the terminator.
  char address[kEntryMax + 2];
  WideToAscii(pad.Result().c_str(), address, int(sizeof address));
  g_Settings.SERV.IP = address;
  UpdateAddressLine();
}

void CSettingsDlg::ChangePort() {
  CNumPadDlg pad;
  pad.Run(GetString(kTextPort), kEntryMax);
  SetKeyTargetWindow(hwnd);
  if (pad.Result().empty()) return;
  // ParsePort gives 0 for anything that is not a port from 1 to 65535, so 0 here always means
  // refusal and the stored port is left as it was.
  const int port = ParsePort(pad.Result());
  if (port == 0) {
    ScreenMessage(hwnd, kTextBadPort, kTitleError, MB_OK);
    return;
  }
  g_Settings.SERV.PORT = port;
  UpdateAddressLine();
}
