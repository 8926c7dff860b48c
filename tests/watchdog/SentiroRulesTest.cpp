// The watchdog's checks against a fake server and a set clock: starting a missing server, the restart minute and
// its wait, a wait resumed at start-up, the close time, a server that will not close, the settings, the menus and
// the notification-area icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/TempDir.h"
#include "watchdog/SentiroUnit.h"

namespace {

os::DateTime At(int hour, int minute, int second, int day = 1) {
  os::DateTime t;
  t.year = 2024;
  t.month = 5;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

std::string Text(const os::DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d %02d:%02d:%02d", t.day, t.hour, t.minute, t.second);
  return text;
}

// A server as the watchdog sees it: a window that exists or not, that closes when asked unless told to stay, and that
// appears when the program is started. Every call is noted with the clock's time.
class FakeServer {
 public:
  bool window = false;
  bool refusesClose = false;
  std::string caption = "WBX7";
  std::vector<std::string> events;
  os::DateTime now = At(12, 0, 0);

  TSentiroServices Services() {
    TSentiroServices s;
    s.WindowExists = [this](const std::string& c) { return window && c == caption; };
    s.CloseWindow = [this](const std::string& c) {
      events.push_back(Text(now) + " close " + c);
      if (c == caption && !refusesClose) window = false;
    };
    s.StartServer = [this] {
      events.push_back(Text(now) + " start");
      window = true;
    };
    s.Sleep = [this](std::chrono::milliseconds ms) { events.push_back("sleep " + std::to_string(ms.count())); };
    s.Now = [this] { return now; };
    s.EndProgram = [this] { events.push_back(Text(now) + " end"); };
    s.ShowError = [this](const std::string& text) { events.push_back("error " + text); };
    return s;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& e : events)
      if (e.find(what) != std::string::npos) ++n;
    return n;
  }
};

class SentiroRulesTest : public ::testing::Test {
 protected:
  // Writes WBX7.ini, sets the clock and creates the form (which runs its first check).
  TForm1& Create(const std::string& ini, const os::DateTime& start) {
    m_dir.Write("WBX7.ini", ini);
    m_server.now = start;
    m_form.emplace(m_server.Services());
    m_form->FormCreate(m_dir.File("WBX7.ini"));
    return *m_form;
  }
  // One tick a second, each a second later than the one before, until the clock shows `until` (inclusive).
  void TickUntil(const os::DateTime& until) {
    while (Text(m_server.now) != Text(until)) Tick();
  }
  void Tick() {
    AdvanceSecond();
    if (m_form->TimerEnabled) m_form->TimerTimer();
  }
  void AdvanceSecond() {
    os::DateTime& t = m_server.now;
    if (++t.second == 60) {
      t.second = 0;
      if (++t.minute == 60) {
        t.minute = 0;
        if (++t.hour == 24) {
          t.hour = 0;
          ++t.day;
        }
      }
    }
  }
  std::vector<std::string> EventsWith(const std::string& what) const {
    std::vector<std::string> found;
    for (const auto& e : m_server.events)
      if (e.find(what) != std::string::npos) found.push_back(e);
    return found;
  }

  TempDir m_dir;
  FakeServer m_server;
  std::optional<TForm1> m_form;
};

TEST_F(SentiroRulesTest, WithoutTimesEveryTickStartsAMissingServer) {
  TForm1& form = Create("", At(12, 0, 0));
  EXPECT_TRUE(form.TimerEnabled);
  EXPECT_EQ(m_server.events, std::vector<std::string>{"01 12:00:00 start"});
  EXPECT_EQ(form.Memo1, "Call for WBX7.EXE");

  Tick();
  EXPECT_EQ(form.Memo1, "Window WBX7 was found.");
  // The server dies; the next tick starts it again.
  m_server.window = false;
  Tick();
  EXPECT_EQ(m_server.Count("start"), 2);
  EXPECT_EQ(form.Memo1, "Call for WBX7.EXE");
  TickUntil(At(12, 5, 0));
  EXPECT_EQ(m_server.Count("start"), 2);
  EXPECT_EQ(m_server.Count("close"), 0);
}

TEST_F(SentiroRulesTest, TheServerIsLookedForByTheConfiguredTitle) {
  m_server.caption = "Bistro server";
  m_server.window = true;
  TForm1& form = Create("[WBX]\r\nTitle=Bistro server\r\n", At(12, 0, 0));
  EXPECT_EQ(form.sTitle, "Bistro server");
  EXPECT_EQ(m_server.Count("start"), 0);
  // The memo names WBX7 whatever the title.
  EXPECT_EQ(form.Memo1, "Window WBX7 was found.");
  form.RestartWBXMIClick();
  EXPECT_EQ(EventsWith("close"), std::vector<std::string>{"01 12:00:00 close Bistro server"});
}

TEST_F(SentiroRulesTest, RestartMinuteClosesOnceAndStartsAfterTheWait) {
  m_server.window = true;
  TForm1& form = Create("[Restart]\r\nTime=04:30\r\nWaitSeconds=60\r\n", At(4, 29, 58));
  EXPECT_TRUE(form.bRestart);
  EXPECT_FALSE(form.bWaitRestart);

  TickUntil(At(4, 30, 0));
  EXPECT_EQ(EventsWith("close"), std::vector<std::string>{"01 04:30:00 close WBX7"});
  EXPECT_TRUE(form.bWaitRestart);
  EXPECT_EQ(form.iWaitCount, 60);

  // Sixty ticks of waiting; the server's window is gone, and it is started at the next one.
  TickUntil(At(4, 31, 0));
  EXPECT_EQ(m_server.Count("start"), 0);
  Tick();
  EXPECT_EQ(EventsWith("start"), std::vector<std::string>{"01 04:31:01 start"});
  EXPECT_FALSE(form.bWaitRestart);
  EXPECT_EQ(form.Memo1, "Call for WBX7.EXE");
  EXPECT_EQ(m_server.Count("close"), 1);
}

TEST_F(SentiroRulesTest, AShortWaitEndingInsideTheMinuteIsNotFollowedByASecondClose) {
  m_server.window = true;
  Create("[Restart]\r\nTime=04:30\r\nWaitSeconds=5\r\n", At(4, 29, 59));
  TickUntil(At(4, 30, 6));
  EXPECT_EQ(EventsWith("start"), std::vector<std::string>{"01 04:30:06 start"});
  // Nothing more happens in the restart minute, even with the server gone again.
  m_server.window = false;
  TickUntil(At(4, 30, 59));
  EXPECT_EQ(m_server.Count("close"), 1);
  EXPECT_EQ(m_server.Count("start"), 1);
  // The first tick after the minute is a normal check again.
  Tick();
  EXPECT_EQ(m_server.Count("start"), 2);
  // And the next day restarts once more.
  TickUntil(At(4, 30, 0, 2));
  EXPECT_EQ(EventsWith("close"), (std::vector<std::string>{"01 04:30:00 close WBX7", "02 04:30:00 close WBX7"}));
}

TEST_F(SentiroRulesTest, ResumedWaitAtStartUp) {
  struct Case {
    std::string time;
    os::DateTime start;
    bool waits;
    int left;  // seconds left to wait; the first check at once takes one of them
    bool started;
  } cases[] = {
      {"04:30", At(4, 30, 20), true, 40, false},     // 40 seconds of the 60 are left
      {"04:30", At(4, 30, 57), true, 3, false},      // 3 seconds left: more than 2
      {"04:30", At(4, 30, 58), false, 0, false},     // only 2 left: no wait, and no second restart in the minute
      {"04:30", At(4, 30, 0), true, 61, false},      // not passed yet: the first check is the restart itself
      {"04:30", At(4, 29, 59), false, 0, true},      // before the restart time: a normal check
      {"04:30", At(4, 31, 0), false, 0, true},       // the wait of 60 seconds is over
      {"04:30:15", At(4, 30, 20), true, 55, false},  // the restart time's seconds count for the window
      {"04:29", At(4, 29, 30), true, 30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time + " started at " + Text(c.start));
    m_server = FakeServer{};
    TForm1& form = Create("[Restart]\r\nTime=" + c.time + "\r\nWaitSeconds=60\r\n", c.start);
    EXPECT_EQ(form.bWaitRestart, c.waits);
    if (c.waits) {
      EXPECT_EQ(form.iWaitCount, c.left - 1);
    }
    EXPECT_EQ(m_server.Count("start"), c.started ? 1 : 0);
    EXPECT_EQ(m_server.Count("close"), 0);
  }
}

// The watchdog is started again in the middle of a restart's wait: the restart counts as done, so the rest of the
// wait is not followed by a second close in the same minute, and the next day's restart still happens.
TEST_F(SentiroRulesTest, ResumedWaitCountsAsTheRestartOfThatMinute) {
  TForm1& form = Create("[Restart]\r\nTime=04:30\r\nWaitSeconds=10\r\n", At(4, 30, 2));
  EXPECT_TRUE(form.bWaitRestart);
  EXPECT_EQ(form.iWaitCount, 7);
  // The server is started when the wait of the restart at 04:30 is over, as the watchdog before would have.
  TickUntil(At(4, 31, 30));
  EXPECT_EQ(EventsWith("start"), std::vector<std::string>{"01 04:30:10 start"});
  EXPECT_EQ(m_server.Count("close"), 0);
  TickUntil(At(4, 30, 12, 2));
  EXPECT_EQ(EventsWith("close"), std::vector<std::string>{"02 04:30:00 close WBX7"});
  EXPECT_EQ(EventsWith("start"), (std::vector<std::string>{"01 04:30:10 start", "02 04:30:11 start"}));
}

TEST_F(SentiroRulesTest, ResumedWaitWithTheServerRunningGoesBackToWatching) {
  m_server.window = true;
  TForm1& form = Create("[Restart]\r\nTime=04:30\r\nWaitSeconds=30\r\n", At(4, 30, 20));
  EXPECT_TRUE(form.bWaitRestart);
  TickUntil(At(4, 30, 31));
  EXPECT_EQ(form.Memo1, "Window WBX7 was found.");
  EXPECT_FALSE(form.bWaitRestart);
  // Watching again: a server that dies is started at the first check after the restart minute, and tomorrow's
  // restart happens.
  m_server.window = false;
  TickUntil(At(4, 31, 0));
  EXPECT_EQ(EventsWith("start"), std::vector<std::string>{"01 04:31:00 start"});
  TickUntil(At(4, 30, 0, 2));
  EXPECT_EQ(EventsWith("close"), std::vector<std::string>{"02 04:30:00 close WBX7"});
}

TEST_F(SentiroRulesTest, AServerThatDoesNotCloseKeepsTheWaitGoing) {
  m_server.window = true;
  m_server.refusesClose = true;
  TForm1& form = Create("[Restart]\r\nTime=04:30\r\nWaitSeconds=3\r\n", At(4, 29, 59));
  TickUntil(At(4, 30, 0));
  EXPECT_EQ(m_server.Count("close"), 1);
  TickUntil(At(4, 32, 0));
  EXPECT_TRUE(form.bWaitRestart);
  EXPECT_EQ(form.Memo1, "Window WBX7 was found.");
  EXPECT_EQ(m_server.Count("start"), 0);
  EXPECT_EQ(m_server.Count("close"), 1);
  // Once it is gone, it is started at the next tick.
  m_server.window = false;
  Tick();
  EXPECT_EQ(EventsWith("start"), std::vector<std::string>{"01 04:32:01 start"});
  EXPECT_FALSE(form.bWaitRestart);
}

TEST_F(SentiroRulesTest, CloseTimeAtStartUpClosesTheServerAndEnds) {
  m_server.window = true;
  TForm1& form = Create("[Close]\r\nTime=23:15\r\n", At(23, 15, 40));
  EXPECT_TRUE(form.Ended());
  EXPECT_FALSE(form.TimerEnabled);
  EXPECT_EQ(m_server.events, (std::vector<std::string>{"01 23:15:40 close WBX7", "sleep 1000", "01 23:15:40 end"}));
}

TEST_F(SentiroRulesTest, CloseTimeWithoutAServerEndsWithoutWaiting) {
  TForm1& form = Create("[Close]\r\nTime=23:15\r\n[Restart]\r\nTime=23:15\r\n", At(23, 14, 59));
  EXPECT_EQ(m_server.Count("start"), 1);
  m_server.window = false;
  Tick();
  EXPECT_TRUE(form.Ended());
  // The close time wins over the restart of the same minute.
  EXPECT_EQ(m_server.events, (std::vector<std::string>{"01 23:14:59 start", "01 23:15:00 end"}));
}

TEST_F(SentiroRulesTest, SettingsThatAreNotTimesOrSecondsStopTheWatchdog) {
  const std::string cases[] = {
      "[Restart]\r\nTime=25:00\r\n",           "[Restart]\r\nTime=soon\r\n",
      "[Restart]\r\nTime=04:30\r\nWaitSeconds=86400\r\n", "[Restart]\r\nTime=04:30\r\nWaitSeconds=ten\r\n",
      "[Restart]\r\nTime=04:30\r\nWaitSeconds=-5\r\n",    "[Close]\r\nTime=4.30\r\n",
  };
  for (const auto& ini : cases) {
    SCOPED_TRACE(ini);
    m_server = FakeServer{};
    TForm1& form = Create(ini, At(12, 0, 0));
    EXPECT_FALSE(form.TimerEnabled);
    EXPECT_FALSE(form.CreateError.empty());
    ASSERT_EQ(m_server.events.size(), 1u);
    EXPECT_EQ(m_server.events[0].rfind("error ", 0), 0u) << "nothing but the error: " << m_server.events[0];
  }
}

TEST_F(SentiroRulesTest, SettingsWithinTheirLimits) {
  TForm1& form = Create("[Restart]\r\nTime=4:5:09\r\nWaitSeconds=86399\r\n[Close]\r\nTime= 23:59 \r\n", At(12, 0, 0));
  EXPECT_TRUE(form.TimerEnabled);
  EXPECT_EQ(form.iRestartHour, 4u);
  EXPECT_EQ(form.iRestartMin, 5u);
  EXPECT_EQ(form.iWaitSeconds, 86399);
  EXPECT_TRUE(form.bClose);
  EXPECT_EQ(form.iCloseHour, 23u);
  EXPECT_EQ(form.iCloseMin, 59u);
  // An empty WaitSeconds is no wait.
  TForm1& second = Create("[Restart]\r\nTime=04:30\r\nWaitSeconds=\r\n", At(12, 0, 0));
  EXPECT_TRUE(second.TimerEnabled);
  EXPECT_EQ(second.iWaitSeconds, 0);
}

TEST(ParseTimeText, Table) {
  const struct {
    const char* text;
    bool valid;
    int hour, minute, second;
  } cases[] = {
      {"04:30", true, 4, 30, 0}, {"4:30", true, 4, 30, 0},   {"23:59:59", true, 23, 59, 59},
      {"0:0", true, 0, 0, 0},    {"24:00", false, 0, 0, 0},  {"12:60", false, 0, 0, 0},
      {"12:30:60", false, 0, 0, 0}, {"1230", false, 0, 0, 0}, {"12:", false, 0, 0, 0},
      {":30", false, 0, 0, 0},   {"12:30:", false, 0, 0, 0}, {"12:300", false, 0, 0, 0},
      {"", false, 0, 0, 0},      {"12:30 PM", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto t = ParseTimeText(c.text);
    ASSERT_EQ(t.has_value(), c.valid) << c.text;
    if (!t) continue;
    EXPECT_EQ(t->hour, c.hour) << c.text;
    EXPECT_EQ(t->minute, c.minute) << c.text;
    EXPECT_EQ(t->second, c.second) << c.text;
  }
}

TEST_F(SentiroRulesTest, RestartMenuClosesTheServerAndTheNextCheckStartsIt) {
  m_server.window = true;
  TForm1& form = Create("", At(12, 0, 0));
  form.RestartWBXPMIClick();
  EXPECT_EQ(m_server.Count("close"), 1);
  Tick();
  EXPECT_EQ(EventsWith("start"), std::vector<std::string>{"01 12:00:01 start"});
  // Without a server there is nothing to close.
  m_server.window = false;
  form.RestartWBXMIClick();
  EXPECT_EQ(m_server.Count("close"), 1);
}

TEST_F(SentiroRulesTest, ClosingTheWatchdogClosesTheServerFirst) {
  m_server.window = true;
  TForm1& form = Create("", At(12, 0, 0));
  form.CloseMIClick();
  EXPECT_TRUE(form.Ended());
  EXPECT_EQ(m_server.events, (std::vector<std::string>{"01 12:00:00 close WBX7", "01 12:00:00 end"}));
}

TEST_F(SentiroRulesTest, NotificationIcon) {
  int front = 0, popups = 0;
  std::vector<TNotifyIconData> icons;
  TSentiroServices services = m_server.Services();
  services.RegisterWindowMessage = [](const std::string& name) { return name == "TaskbarCreated" ? 0xC123u : 0u; };
  services.AddNotifyIcon = [&](const TNotifyIconData& icon) { icons.push_back(icon); };
  services.BringToFront = [&] { ++front; };
  services.OpenPopupAtCursor = [&] { ++popups; };
  TForm1 form(services);
  form.FormCreate(m_dir.File("WBX7.ini"));
  EXPECT_EQ(form.iTaskbarMsg, 0xC123u);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].cbSize, 88u);
  EXPECT_EQ(icons[0].uID, 57051u);
  EXPECT_EQ(icons[0].uFlags, 7u);
  EXPECT_EQ(icons[0].uCallbackMessage, 0x401u);
  EXPECT_EQ(icons[0].szTip, "Sentiro7");

  // Hidden: a double click does nothing; a right button release brings the form up with the menu.
  form.OnNotifyIcon(TForm1::TTrayEvent::LeftDoubleClick);
  EXPECT_EQ(front, 0);
  form.OnNotifyIcon(TForm1::TTrayEvent::RightButtonUp);
  EXPECT_EQ(front, 1);
  EXPECT_EQ(popups, 1);
  // Visible: both only bring it to the front.
  form.Visible = true;
  form.OnNotifyIcon(TForm1::TTrayEvent::LeftDoubleClick);
  form.OnNotifyIcon(TForm1::TTrayEvent::RightButtonUp);
  form.OnNotifyIcon(TForm1::TTrayEvent::Other);
  EXPECT_EQ(front, 3);
  EXPECT_EQ(popups, 1);

  // A restarted task bar gets the icon again; other messages do not.
  form.OnWindowMessage(0xC124);
  EXPECT_EQ(icons.size(), 1u);
  form.OnWindowMessage(0xC123);
  EXPECT_EQ(icons.size(), 2u);
}

}  // namespace
