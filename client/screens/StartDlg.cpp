// The start window.
#include "client/screens/StartDlg.h"

#include <string>

#include "client/controls/ControlHelpers.h"
#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"
#include "client/core/ClientSettings.h"
#include "client/core/LinkMonitor.h"
#include "client/core/Printing.h"
#include "client/core/ServerMessages.h"
#include "client/core/Strings.h"
#include "client/screens/MainDlg.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/ProgressDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/SettingsDlg.h"
#include "platform/os/Registry.h"

using namespace gui;

namespace {

constexpr int kEnterCodeText = 11;      // "Enter your code"
constexpr int kEnterPasswordText = 12;  // "Enter password"
constexpr int kSureText = 47;           // "Are you sure?"

// Bitmaps: high resolution, normal resolution.
constexpr UINT kExitBitmap[2] = {303, 302};
constexpr UINT kLoginBitmap[2] = {306, 310};
constexpr UINT kSettingsBitmap[2] = {305, 304};
constexpr UINT kLogoBitmap[2] = {301, 300};

UINT ForLayout(const UINT (&ids)[2]) { return ByLayout(ids[0], ids[1]); }

// The default service password is kept shifted, so that it cannot be read from the program as it stands.
constexpr char kPasswordSource[] = "-/13,+";
constexpr int kPasswordShift = 5;

std::u16string DefaultServicePassword() {
  std::u16string password;
  for (const char* p = kPasswordSource; *p; ++p) password.push_back(char16_t(*p + kPasswordShift));
  return password;
}

// Template 129: the three owner-drawn buttons and the logo's picture control; the window lays them out itself.
void RegisterStartTemplate() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.caption = u"FerranoQL7";
  auto item = [&t](const char16_t* className, const char16_t* text, UINT id, DWORD style) {
    DialogItemTemplate i;
    i.className = className;
    i.text = text;
    i.id = int(id);
    i.style = WS_CHILD | WS_VISIBLE | style;
    t.items.push_back(i);
  };
  item(WC_BUTTON, u"X", CStartDlg::kExitButton, BS_OWNERDRAW);
  item(WC_BUTTON, u"Enter", CStartDlg::kLoginButton, BS_OWNERDRAW);
  item(WC_BUTTON, u"Settings", CStartDlg::kSettingsButton, BS_OWNERDRAW);
  item(WC_STATIC, u"", CStartDlg::kLogo, SS_BITMAP);
  RegisterDialogTemplate(nullptr, CStartDlg::kTemplate, t);
}

SIZE SizeOf(HBITMAP bitmap) {
  SIZE size;
  GetBitmapSize(bitmap, &size);
  return size;
}

}  // namespace

std::u16string ServicePassword() {
  if (auto key = os::RegistryKey::Open(SETTINGS_REGISTRY_KEY, false)) {
    if (auto value = key->ReadString(kServicePasswordValue)) return std::u16string(value->begin(), value->end());
  }
  return DefaultServicePassword();
}

CStartDlg::~CStartDlg() {
  StopServices();
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  DeleteBitmaps();
}

// The printer, link monitor and message threads end with the start window that started them, also when the
// window goes without the waiter's exit (a run that ends otherwise): no thread outlives what it uses.
void CStartDlg::StopServices() {
  if (!m_bServicesRunning) return;
  StopPrintQueue();
  StopLinkMonitor();
  StopMessageThreads();
  m_bServicesRunning = false;
}

HWND CStartDlg::CreateStartWindow() {
  RegisterStartTemplate();
  return Create(nullptr, kTemplate);
}

// Under a screen of its own (log-in, settings) the start window never comes over it.
void CStartDlg::OnActivate(WPARAM state) {
  // Does nothing while the window is being deactivated or while a login or settings screen runs
  // (m_bChildDialog set). Otherwise it takes the full screen again and lets HideTaskBarOnActivate
  // act on the same activation state.
  if (LOWORD(state) == WA_INACTIVE || m_bChildDialog) return;
  ShowFullScreen(hwnd);
  HideTaskBarOnActivate(hwnd, state);
}

// The program is asked to end (the device window's close box, a signal): the services stop first.
bool CStartDlg::OnClose() {
  Shutdown(0);
  return true;
}

void CStartDlg::OnInitDialog() {
  RegisterHardwareKeys(hwnd);
  // Cleared here, so OnActivate and OnTimer act from the start; OnLogin and OnSettings set it
  // while their screens run.
  m_bChildDialog = 0;
  InstallKeyboardHook();
  SetKeyTargetWindow(hwnd);

  ClearClipChildren(hwnd);
  CenterWindow(hwnd);
  // The screen size is kept for LayOut, which places every control from it and from the bitmap
  // sizes.
  m_Width = GetSystemMetrics(SM_CXSCREEN);
  m_Height = GetSystemMetrics(SM_CYSCREEN);
  SetScreenLayout(m_Width, m_Height);
  // The program's icon, for the task list, in both system sizes.
  for (WPARAM size : {ICON_BIG, ICON_SMALL}) {
    SendMessage(hwnd, WM_SETICON, size, reinterpret_cast<LPARAM>(LoadIcon(nullptr, kProgramIcon)));
  }
  ShowFullScreen(hwnd);

  // LoadBitmaps must come before LayOut, because LayOut sizes the buttons and the logo from these
  // bitmaps.
  LoadBitmaps();
  LayOut();

  // Every kLinkTimerMs (800 ms) OnTimer shows or hides the login button by IsServerReachable. The
  // flag is set only after all three services are started, so StopServices stops them only once
  // they have been started.
  SetTimer(hwnd, kLinkTimer, kLinkTimerMs, nullptr);
  StartPrintQueue();
  StartLinkMonitor(g_Settings.SERV.IP);
  StartMessageThreads();
  m_bServicesRunning = true;
  // Shown once the window is up: whoever set the handheld up learns why bills do not print as print.xml says.
  if (!PrintSetupProblem().empty()) PostMessage(hwnd, WM_COMMAND, kPrintSetupProblem, 0);
}

void CStartDlg::LoadBitmaps() {
  // Deleting the old handles first means a second load does not leak the previous bitmaps.
  DeleteBitmaps();
  m_ExitBitmap = LoadResourceBitmap(ForLayout(kExitBitmap));
  m_LoginBitmap = LoadResourceBitmap(ForLayout(kLoginBitmap));
  m_SettingsBitmap = LoadResourceBitmap(ForLayout(kSettingsBitmap));
  m_LogoBitmap = LoadResourceBitmap(ForLayout(kLogoBitmap));
  SendDlgItemMessage(hwnd, kLogo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_LogoBitmap));
}

void CStartDlg::LayOut() {
  const SIZE exit = SizeOf(m_ExitBitmap);
  const SIZE logo = SizeOf(m_LogoBitmap);
  const SIZE button = SizeOf(m_LoginBitmap);
  MoveWindow(GetDlgItem(hwnd, kExitButton), m_Width - exit.cx, 0, exit.cx, exit.cy, 1);
  // Example on a 480x640 screen with a 200x100 logo: the logo top is (640-100)/3 = 180 and its
  // left edge (480-200)/2 = 140. The logo bottom is 280, so the buttons start at 280 + 360/3 =
  // 400.
  const int logoTop = (m_Height - logo.cy) / 3;
  MoveWindow(GetDlgItem(hwnd, kLogo), (m_Width - logo.cx) / 2, logoTop, logo.cx, logo.cy, 1);
  const int logoBottom = logoTop + logo.cy;
  const int buttonTop = logoBottom + (m_Height - logoBottom) / 3;
  // With 150-pixel buttons the margin is (480-300)/4 = 45. Login then goes at x 45 and settings at
  // 480-45-150 = 285. The exit button sits in the top-right corner at its bitmap's size.
  const int margin = (m_Width - 2 * button.cx) / 4;
  MoveWindow(GetDlgItem(hwnd, kLoginButton), margin, buttonTop, button.cx, button.cy, 1);
  MoveWindow(GetDlgItem(hwnd, kSettingsButton), m_Width - margin - button.cx, buttonTop, button.cx, button.cy, 1);
}

void CStartDlg::OnTimer(UINT_PTR id) {
  if (id != kLinkTimer || m_bChildDialog) return;
  HWND login = GetDlgItem(hwnd, kLoginButton);
  const bool reachable = IsServerReachable() != 0;
  // ShowWindow is called only when the button's visibility differs from the server's reachability,
  // not on every tick.
  if ((IsWindowVisible(login) != 0) != reachable) ShowWindow(login, reachable ? SW_SHOW : SW_HIDE);
}

void CStartDlg::OnDrawItem(DRAWITEMSTRUCT* dis) {
  HBITMAP bitmap = nullptr;
  switch (dis->CtlID) {
    case kExitButton: bitmap = m_ExitBitmap; break;
    case kLoginButton: bitmap = m_LoginBitmap; break;
    case kSettingsButton: bitmap = m_SettingsBitmap; break;
    default: return;
  }
  // Each owner-drawn button is painted in a memory canvas: a white fill, then its bitmap stretched
  // over the item. Control ids other than the three buttons are left undrawn.
  CMemoryCanvas canvas(dis->hDC, dis->rcItem);
  FillSolid(canvas.dc(), canvas.Local(), RGB(255, 255, 255));
  DrawBitmapStretched(canvas.dc(), bitmap, canvas.Local());
}

void CStartDlg::OnCommand(WORD id, WORD, LPARAM) {
  switch (id) {
    case kExitButton:
      OnExit();
      return;
    case kLoginButton:
      OnLogin();
      return;
    case kSettingsButton:
      OnSettings();
      return;
    case kPrintSetupProblem:
      ScreenMessageBox(hwnd, PrintSetupProblem(), GetString(kTitleError), MB_OK);
      // The message box may have taken the keys and the screen, so they are taken back once it
      // closes.
      TakeScreenBack();
      return;
    default:
      return;
  }
}

void CStartDlg::OnExit() {
  // Exit does nothing unless g_Settings.CAN.CC is set, and it still asks for a yes before shutting
  // down.
  if (!g_Settings.CAN.CC) return;
  if (ScreenMessage(hwnd, kSureText, kTitleMessage, MB_YESNO) != IDYES) return;
  Shutdown(0);
  CKeyboardDlg::DestroyInstance();
}

void CStartDlg::TakeScreenBack() {
  // This is called after each child screen closes: keys go to this window again and it covers the
  // screen once more.
  SetKeyTargetWindow(hwnd);
  ShowFullScreen(hwnd);
}

void CStartDlg::OnLogin() {
  m_bChildDialog = 1;
  CNumPadDlg pad;
  pad.Run(GetString(kEnterCodeText), kEntryMax);
  TakeScreenBack();
  const std::u16string code = pad.Result();
  // An empty code (nothing typed or the pad cancelled) skips the registration. The main screen
  // opens only when RunRegistrationDialog accepts the code.
  if (!code.empty() && RunRegistrationDialog(code, hwnd)) {
    CMainDlg main;
    // Only kResultExit from the main screen ends the program; any other result returns to the
    // start window.
    if (main.DoModal(GetActiveWindow(), kMainTemplate) == CMainDlg::kResultExit) {
      Shutdown(0);
      return;
    }
  }
  // The window may have been destroyed during the modal run, for instance by OnClose's Shutdown.
  // In that case nothing more is done to it.
  if (!IsWindow(hwnd)) return;
  TakeScreenBack();
  m_bChildDialog = 0;
}

void CStartDlg::OnSettings() {
  m_bChildDialog = 1;
  CNumPadDlg pad;
  pad.Run(GetString(kEnterPasswordText), kEntryMax);
  TakeScreenBack();
  const std::u16string& entry = pad.Result();
  // An empty entry is refused before the comparison. Otherwise the entry must equal
  // ServicePassword(), which is the registry value or the built-in default.
  if (!entry.empty() && entry == ServicePassword()) {
    CSettingsDlg settings;
    // A result of -1 from the settings screen ends the program; any other result returns to the
    // start window.
    if (settings.Run(hwnd) == -1) {
      Shutdown(0);
      return;
    }
    TakeScreenBack();
  }
  // The flag is cleared whether or not the password was accepted.
  m_bChildDialog = 0;
}

void CStartDlg::Shutdown(int exitCode) {
  // The IsWindow checks let Shutdown run again after the window is gone; the quit message is
  // posted on every call.
  if (IsWindow(hwnd)) KillTimer(hwnd, kLinkTimer);
  StopServices();
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  PostQuitMessage(exitCode);
}

void CStartDlg::DeleteBitmaps() {
  // Each handle is deleted and then set to null, so a later call (the destructor after a reload)
  // deletes nothing twice.
  for (HBITMAP* bitmap : {&m_ExitBitmap, &m_LoginBitmap, &m_SettingsBitmap, &m_LogoBitmap}) {
    if (*bitmap) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
}
