// The handheld's world for screen tests: a device root and registry of its own, the settings pointed at an order
// server, and the application objects.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"
#include "client/screens/App.h"
#include "client/core/ClientSettings.h"
#include "client/core/Strings.h"
#include "client/screens/NumPadDlg.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/Registry.h"

namespace screenstest {

class THandheldWorld {
 public:
  // Makes the device root and registry, the settings (pointed at no server until PointAt) and the app objects.
  explicit THandheldWorld(const std::string& name) {
    std::string safe = name;
    for (char& c : safe) c = (c == '/' || c == ' ') ? '_' : c;
    m_root = std::filesystem::temp_directory_path() / ("screens1_" + std::to_string(::getpid()) + "_" + safe);
    std::filesystem::remove_all(m_root);
    EXPECT_TRUE(os::SetDeviceRoot(m_root.string()));
    os::SetRegistryFile((m_root / "Registry.reg").string());
    SetLanguageSlot(12);
    g_Settings = CClientSettings();
    g_Settings.LANG.Use = 12;  // English, also when a log-in reads the settings again
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.SERV.PORT = 1;  // nothing listens there
    g_Settings.TIMES.ST = 10;
    SetScreenLayout(ScreenWidth(), ScreenHeight());  // the layout flag lives with the settings
    SetNumPadDefaultText({});
    CreateAppObjects();
  }
  ~THandheldWorld() {
    CKeyboardDlg::DestroyInstance();  // the one keyboard belongs to this run of the window system
    DestroyAppObjects();
    os::SetDeviceRoot("");
    os::SetRegistryFile("");
    std::filesystem::remove_all(m_root);
  }

  // Points the settings, and the registry that a log-in reads again, at an order server.
  void PointAt(std::uint16_t port) {
    g_Settings.SERV.PORT = port;
    g_Settings.WriteRegistry();
  }
  const std::filesystem::path& Root() const { return m_root; }

 private:
  std::filesystem::path m_root;
};

}  // namespace screenstest
