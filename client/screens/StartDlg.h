// The start window: the first and last window of the handheld program. It takes the device's keys, starts the
// background services, shows the logo with the exit, login and settings buttons (login only while the order server
// answers), runs the login and the settings, and shuts everything down when the program ends.
#pragma once

#include <cstdint>

#include "client/screens/ScreenShell.h"
#include "platform/gui/WindowImpl.h"

class CStartDlg : public CScreenShell {
 public:
  static constexpr int kTemplate = 129;
  static constexpr gui::UINT kProgramIcon = 101;
  static constexpr gui::UINT kExitButton = 1101;
  static constexpr gui::UINT kLoginButton = 1102;
  static constexpr gui::UINT kSettingsButton = 1103;
  static constexpr gui::UINT kLogo = 1003;
  static constexpr gui::UINT kPrintSetupProblem = 1104;  // posted to itself: print.xml was refused
  static constexpr gui::UINT_PTR kLinkTimer = 1000;
  static constexpr gui::UINT kLinkTimerMs = 800;
  static constexpr int kMainTemplate = 244;
  static constexpr int kSettingsTemplate = 239;
  static constexpr int kEntryMax = 19;

  CStartDlg() = default;
  ~CStartDlg() override;

  // Creates the window modeless from its template; null when it cannot be made.
  gui::HWND CreateStartWindow();
  // Stops the timer, the print queue, the link monitor and the message threads, destroys the window and posts the
  // quit message with the code.
  void Shutdown(int exitCode);
  void StopServices();

  void OnLogin();
  void OnSettings();
  bool ChildDialogRunning() const { return m_bChildDialog != 0; }

 private:
  void OnInitDialog() override;
  void OnActivate(gui::WPARAM state) override;
  bool OnClose() override;
  void LoadBitmaps();
  void LayOut();
  void OnTimer(gui::UINT_PTR id) override;
  void OnDrawItem(gui::DRAWITEMSTRUCT* dis) override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  void OnExit();
  void TakeScreenBack();
  void DeleteBitmaps();

  gui::HBITMAP m_ExitBitmap = nullptr;
  gui::HBITMAP m_LoginBitmap = nullptr;
  gui::HBITMAP m_SettingsBitmap = nullptr;
  gui::HBITMAP m_LogoBitmap = nullptr;
  std::int32_t m_Width = 0;
  std::int32_t m_Height = 0;
  std::uint8_t m_bChildDialog = 0;
  bool m_bServicesRunning = false;
};

// The service password the settings need: the registry value ServicePassword under the handheld's key, or the
// program's default when it has none.
std::u16string ServicePassword();
inline constexpr const char* kServicePasswordValue = "ServicePassword";
