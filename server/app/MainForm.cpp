// The main window's model and handlers.
#include "server/app/MainForm.h"

#include <exception>
#include <stdexcept>

#include "platform/os/IniFile.h"
#include "server/app/ServerHooks.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

namespace {

constexpr char kEnter = 13;
// Registry texts are outside input; a log line shows only their start.
constexpr std::size_t kShownTextLimit = 40;

std::string Shown(const std::string& text) {
  return text.size() <= kShownTextLimit ? text : text.substr(0, kShownTextLimit) + "...";
}

// Runs a handler the way every handler of the window runs: an exception is logged with the handler's name and the
// window carries on.
template <class Body>
void Guarded(const char* name, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    SaveMessage(std::string(name) + ": " + e.what());
  } catch (...) {
    SaveMessage(std::string(name) + ": unknown exception");
  }
}

}  // namespace

std::optional<int> ParsePort(const std::string& text) {
  const std::int32_t value = os::IniFile::StrToIntDef(text, -1);
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

TKestrelMain::TKestrelMain(TMainFormServices services) : m_services(std::move(services)) {}

void TKestrelMain::Changed() {
  if (OnChange) OnChange();
}

void TKestrelMain::FormCreate() {
  SaveMessage(kStartLine);
  if (m_services.StartListener) m_services.StartListener();

  Caption = g_WBX.sTitle;
  ApplicationTitle = g_WBX.sTitle;
  ResolvePort();
  if (m_services.PortResolved) m_services.PortResolved();
  txtPort.Text = FPort;

  FillStatusGrid();
  ActivePage = TPage::Information;
  Changed();
  if (ServerHooks().FormCreate) ServerHooks().FormCreate();

  const bool watched = !m_services.WindowExists || m_services.WindowExists(kWatchdogCaption);
  if (!watched && m_services.ShowMessage) m_services.ShowMessage(kWatchdogMissingText);
}

// The listener port: [WBX] Port when it is set (0 or above), else the registry value Port (default 610). A port
// that is not a number from 1 to 65535 would leave the server unable to listen; it is logged and 610 is used.
void TKestrelMain::ResolvePort() {
  FPort = ReadRegistryPort();
  if (g_WBX.iPortNumber < 0) {
    if (const auto port = ParsePort(FPort)) {
      g_WBX.iPortNumber = *port;
      return;
    }
    SaveMessage("Registry value Port \"" + Shown(FPort) + "\" of " + RegistrySettingsKey() +
                " is not a port number from 1 to 65535; the listener uses port " +
                std::to_string(kDefaultListenPort));
    g_WBX.iPortNumber = kDefaultListenPort;
  } else if (g_WBX.iPortNumber < 1 || g_WBX.iPortNumber > 65535) {
    SaveMessage("[WBX] Port " + std::to_string(g_WBX.iPortNumber) +
                " of WBX7.ini is not a port number from 1 to 65535; the listener uses port " +
                std::to_string(kDefaultListenPort));
    g_WBX.iPortNumber = kDefaultListenPort;
  }
  FPort = std::to_string(g_WBX.iPortNumber);
}

void TKestrelMain::FillStatusGrid() {
  StatusGrid[0][0] = "Main Server";
  StatusGrid[1][0] = "Port";
  StatusGrid[0][1] = g_VQ7SERV.sServIP;
  StatusGrid[1][1] = FPort;
}

void TKestrelMain::PagesChange() {
  Guarded("PagesChange", [this] {
    if (ActivePage != TPage::Configuration) return;
    PwdEdit.Text.clear();
    PwdEdit.Enabled = true;
    Focus = TControl::PwdEdit;
    txtPort.Enabled = false;
    AdapterNumEdit.Enabled = false;
    Changed();
  });
}

void TKestrelMain::PwdEditKeyPress(char Key) {
  Guarded("PwdEditKeyPress", [this, Key] {
    if (Key != kEnter) return;
    if (PwdEdit.Text == g_WBX.sCfgPassword) {
      PwdEdit.Enabled = false;
      txtPort.Enabled = true;
      AdapterNumEdit.Enabled = true;
      if (Focus == TControl::PwdEdit) Focus = TControl::txtPort;
    } else {
      PwdEdit.Text.clear();
    }
    Changed();
  });
}

void TKestrelMain::btnSaveSettingsClick() {
  Guarded("btnSaveSettingsClick", [this] {
    // Only a text the server reads back as a usable port is stored, and it is stored as typed ("0700", "$2BC"),
    // as the start reads and shows it.
    if (!ParsePort(txtPort.Text)) {
      if (m_services.ShowMessage) m_services.ShowMessage(kBadPortText);
      return;
    }
    if (!WriteRegistrySettings(txtPort.Text, AdapterNumEdit.Text))
      throw std::runtime_error("cannot write the registry key " + RegistrySettingsKey() + "; nothing was saved");
    if (ServerHooks().SettingsSaved) ServerHooks().SettingsSaved();
    if (m_services.ExitProcess) m_services.ExitProcess(0);
  });
}

void TKestrelMain::FormClose() {
  m_closed = true;
  Guarded("FormClose", [] {
    SaveMessage("Normal termination");
    if (ServerHooks().FormClose) ServerHooks().FormClose();
  });
}
