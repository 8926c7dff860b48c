// The handheld program's start and end: its application objects and first window in-process, and FerranoQL7 as a
// process that ends cleanly when it is asked to.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/app/FerranoQL7.h"
#include "client/screens/App.h"
#include "client/core/Log.h"
#include "client/core/WaiterSession.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"
#include "platform/os/DeviceFiles.h"

namespace {

namespace fs = std::filesystem;

std::string TempRoot(const char* name) {
  std::string pattern = (fs::temp_directory_path() / name).string() + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern + "/";
}

TEST(AppTest, ObjectsLiveFromBeforeTheFirstWindowUntilAfterTheLoop) {
  const std::string root = TempRoot("t7-app");
  ASSERT_TRUE(os::SetDeviceRoot(root));
  // The hall plan an earlier run stored.
  fs::create_directories(os::DevicePath("\\TEMP\\"));
  CHallPlans stored;
  stored.emplace_back(u"Main hall");
  stored[0].picture = {'B', 'M', 0, 0};
  SavePlansFile(stored);
  gui::test::Driver driver(480, 640);
  bool seen = false;
  driver.Then([&] {
    EXPECT_NE(g_pSession, nullptr);
    ASSERT_EQ(g_pSession->m_pHallPlans->size(), 1u) << "the session starts from the stored plans";
    EXPECT_EQ(g_pSession->m_pHallPlans->front().Name(), u"Main hall");
    EXPECT_NE(g_pLog, nullptr);
    EXPECT_EQ(g_pSession->m_WaiterName, u"Waiter");
    EXPECT_TRUE(g_pSession->m_WaiterCode.empty());
    gui::HWND window = gui::FindWindow(nullptr, u"FerranoQL7");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(gui::IsWindowVisible(window));
    gui::RECT r;
    gui::GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 480);
    EXPECT_EQ(r.bottom - r.top, 640);
    driver.SavePng(window, T7_BIN_DIR "/../FerranoQL7-first-window.png");
    seen = true;
    gui::PostMessage(window, gui::WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(WinMain(gui::GetModuleHandle(nullptr), nullptr, u"", gui::SW_SHOW), 0);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(driver.Starved());
  EXPECT_EQ(g_pSession, nullptr);
  EXPECT_EQ(g_pLog, nullptr);
  os::SetDeviceRoot("");
  fs::remove_all(root);
}

// FerranoQL7 headless on a device root of its own: it starts, and SIGTERM ends it with status 0.
TEST(AppTest, ProgramEndsCleanlyOnSigterm) {
  const std::string root = TempRoot("t7-ferranoql7");
  ASSERT_FALSE(root.empty());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(T7_BIN_DIR "/FerranoQL7", "FerranoQL7", "--headless", "--device-root", root.c_str(), "--screen", "240x320",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // The device folders are made once the program takes close requests.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(root + "Telvra") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(root + "Telvra"));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fs::remove_all(root);
}

}  // namespace
