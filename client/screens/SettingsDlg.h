// The service screen behind the start window's password: the program's version, the order server's address and
// port, changed on the number pad and saved to the settings file and the registry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/controls/FRQBmpBtn.h"
#include "client/controls/StaticLabel.h"
#include "client/screens/ScreenShell.h"
#include "platform/gui/WindowImpl.h"

class CSettingsDlg : public CScreenShell {
 public:
  static constexpr int kTemplate = 239;
  static constexpr gui::UINT kCloseButton = 300;
  static constexpr gui::UINT kExitButton = 301;
  static constexpr gui::UINT kTitleLabel = 302;
  static constexpr gui::UINT kVersionLabel = 304;
  static constexpr gui::UINT kSaveButton = 307;
  static constexpr gui::UINT kAddressButton = 308;
  static constexpr gui::UINT kPortButton = 309;
  static constexpr gui::UINT kAddressLabel = 310;

  CSettingsDlg() = default;
  ~CSettingsDlg() override;

  // Runs modally over the owner: 0 when closed, -1 when the technician chose to leave the program.
  gui::INT_PTR Run(gui::HWND owner);

  void UpdateAddressLine();

 private:
  void OnInitDialog() override;
  void OnDrawItem(gui::DRAWITEMSTRUCT* dis) override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  void OnExit();
  void ChangeAddress();
  void ChangePort();
  void SaveSettingsFromDialog();
  void CreateControls();

  std::vector<std::unique_ptr<CStaticLabel>> m_Labels;
  std::vector<std::unique_ptr<CFRQBmpBtn>> m_Buttons;
  CFRQBmpBtn* m_Close = nullptr;
  CFRQBmpBtn* m_Exit = nullptr;
  gui::HFONT m_ButtonFont = nullptr;  // the push buttons' font, deleted after the dialog's window
};

// The program's version as the settings screen shows it.
inline constexpr const char16_t* kProgramVersion = u"7.2.04";

// A port as typed on the number pad: its value when it is a whole number from 1 to 65535, else 0.
int ParsePort(std::u16string_view text);
// An address as typed on the number pad: four numbers from 0 to 255 written without leading zeros, separated by
// single full stops ("10.0.0.7"; not "1..2", "1.2.3" or "010.0.0.1").
bool IsDottedAddress(std::u16string_view text);
