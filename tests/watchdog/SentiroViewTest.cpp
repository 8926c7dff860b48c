// The watchdog's window, headless, used as a person uses it: it stays hidden with its icon in the notification area,
// checks the server every second of the window system's clock, and its pop-up menu, its menu and Ctrl+C restart the
// server or close it and the watchdog; the close time ends its loop; a restarted task bar gets the icon back. The
// window as a person sees it is written as PNG into the build folder's screenshots.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"
#include "platform/os/TempDir.h"
#include "watchdog/SentiroView.h"

namespace {

using gui::test::Driver;

class SentiroViewTest : public ::testing::Test {
 protected:
  SentiroViewTest() : driver(1024, 768) {}

  // The form and its view on WBX7.ini, with the clock at `start` plus the window system's time.
  void Create(const std::string& ini, const os::DateTime& start) {
    m_view.reset();
    m_form.reset();
    m_dir.Write("WBX7.ini", ini);
    const std::time_t base = os::ToTimeT(start);
    const std::uint64_t origin = driver.Now();
    TSentiroServices s;
    s.WindowExists = [this](const std::string& caption) { return m_window && caption == "WBX7"; };
    s.CloseWindow = [this](const std::string&) {
      m_events.push_back("close");
      m_window = false;
    };
    s.StartServer = [this] {
      m_events.push_back("start");
      m_window = true;
    };
    s.Now = [this, base, origin] { return os::FromTimeT(base + std::time_t((driver.Now() - origin) / 1000)); };
    m_form.emplace(s);
    m_view.emplace(*m_form);
    m_form->FormCreate(m_dir.File("WBX7.ini"));
  }
  void TearDown() override {
    m_view.reset();
    m_form.reset();
  }

  gui::HWND Popup() { return gui::FindWindow(gui::WC_POPUPMENU, nullptr); }
  // Taps the pop-up menu's item at `index` of its two.
  void TapPopupItem(int index) {
    gui::HWND menu = Popup();
    ASSERT_NE(menu, nullptr);
    gui::RECT r;
    gui::GetClientRect(menu, &r);
    driver.Tap(menu, 20, r.Height() * (2 * index + 1) / 4);
  }
  void RightClickIcon() {
    gui::ClickNotificationIcon(m_view->Icon().Window(), m_view->Icon().Id(), gui::WM_RBUTTONUP);
  }

  Driver driver;
  TempDir m_dir;
  bool m_window = false;
  std::vector<std::string> m_events;
  std::optional<TForm1> m_form;
  std::optional<TSentiroView> m_view;
};

os::DateTime At(int hour, int minute, int second) {
  os::DateTime t;
  t.year = 2024;
  t.month = 5;
  t.day = 1;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

TEST_F(SentiroViewTest, HiddenWithItsIconAndChecksEverySecond) {
  Create("", At(12, 0, 0));
  EXPECT_FALSE(gui::IsWindowVisible(m_view->Form().Handle()));
  EXPECT_EQ(gui::FindWindow(nullptr, u"Sentiro7"), m_view->Form().Handle());
  const auto icons = gui::NotificationIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].id, 57051u);
  EXPECT_EQ(icons[0].callbackMessage, 0x401u);
  EXPECT_EQ(icons[0].tip, u"Sentiro7");
  // The first check ran at once.
  EXPECT_EQ(m_events, std::vector<std::string>{"start"});
  EXPECT_EQ(m_view->Memo().Caption(), "Call for WBX7.EXE");
  EXPECT_TRUE(m_view->Timer().Enabled());

  driver.ThenAdvance(1000);
  driver.Then([&] {
    EXPECT_EQ(m_view->Memo().Caption(), "Window WBX7 was found.");
    m_window = false;
  });
  driver.ThenAdvance(1000);
  driver.Then([&] {
    EXPECT_EQ(m_events, (std::vector<std::string>{"start", "start"}));
    EXPECT_EQ(m_view->Memo().Caption(), "Call for WBX7.EXE");
    TSentiroView::RequestClose();
  });
  m_view->Run();
  // Closing the watchdog closed the server first.
  EXPECT_EQ(m_events, (std::vector<std::string>{"start", "start", "close"}));
}

TEST_F(SentiroViewTest, PopupMenuRestartsTheServerAndCloses) {
  Create("", At(12, 0, 0));
  driver.Then([&] { RightClickIcon(); });
  driver.Then([&] { TapPopupItem(1); });  // Restart WBX
  driver.Then([&] { EXPECT_EQ(m_events, (std::vector<std::string>{"start", "close"})); });
  driver.ThenAdvance(1000);
  driver.Then([&] {
    EXPECT_EQ(m_events, (std::vector<std::string>{"start", "close", "start"}));
    RightClickIcon();
  });
  driver.Then([&] { TapPopupItem(0); });  // Close
  m_view->Run();
  EXPECT_FALSE(driver.Starved());
  EXPECT_EQ(m_events, (std::vector<std::string>{"start", "close", "start", "close"}));
  EXPECT_TRUE(m_view->Form().Closed());
}

TEST_F(SentiroViewTest, MenuItemsAndCtrlC) {
  Create("", At(12, 0, 0));
  m_view->RestartMenu().Click();
  EXPECT_EQ(m_events, (std::vector<std::string>{"start", "close"}));
  driver.Then([&] {
    m_view->Form().Show();
    m_view->Form().SetWindowState(forms::WindowState::Normal);
    gui::SetForegroundWindow(m_view->Form().Handle());
    gui::SetFocus(m_view->Form().Handle());
    driver.KeyDown(gui::VK_CONTROL);
    driver.Key('C');
    driver.KeyUp(gui::VK_CONTROL);
  });
  m_view->Run();
  EXPECT_FALSE(driver.Starved());
  EXPECT_TRUE(m_view->Form().Closed());
  // No server was there to close.
  EXPECT_EQ(m_events, (std::vector<std::string>{"start", "close"}));

  Create("", At(12, 0, 0));
  m_window = true;
  driver.Then([&] { m_view->CloseMenu().Click(); });
  m_view->Run();
  EXPECT_EQ(m_events.back(), "close");
}

TEST_F(SentiroViewTest, TheCloseTimeEndsTheLoop) {
  Create("[Close]\r\nTime=12:01\r\n", At(12, 0, 58));
  driver.ThenAdvance(1000);
  driver.ThenAdvance(1000);
  m_view->Run();
  EXPECT_FALSE(driver.Starved());
  EXPECT_TRUE(m_form->Ended());
  EXPECT_EQ(m_events, (std::vector<std::string>{"start", "close"}));
}

TEST_F(SentiroViewTest, ARestartedTaskBarGetsTheIconBack) {
  Create("", At(12, 0, 0));
  m_view->Icon().Remove();
  EXPECT_TRUE(gui::NotificationIcons().empty());
  gui::PostMessage(gui::HWND_BROADCAST, gui::RegisterWindowMessage(u"TaskbarCreated"), 0, 0);
  driver.Pump();
  ASSERT_EQ(gui::NotificationIcons().size(), 1u);
  EXPECT_EQ(gui::NotificationIcons()[0].tip, u"Sentiro7");
}

TEST_F(SentiroViewTest, ShownItsWindowHoldsTheLastCheckAndItsMenu) {
  Create("", At(12, 0, 0));
  driver.ThenAdvance(1000);
  driver.Then([&] {
    m_view->Form().Show();
    m_view->Form().SetWindowState(forms::WindowState::Normal);
  });
  driver.Then([&] {
    EXPECT_EQ(m_view->Memo().Caption(), "Window WBX7 was found.");
    const std::string shot = std::string(T7_SCREENSHOT_DIR) + "/sentiro7-window.png";
    EXPECT_TRUE(driver.SavePng(m_view->Form().Handle(), shot)) << shot;
    TSentiroView::RequestClose();
  });
  m_view->Run();
  EXPECT_FALSE(driver.Starved());
}

}  // namespace
