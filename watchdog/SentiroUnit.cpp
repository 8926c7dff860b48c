// The watchdog's checks, settings and menus.
#include "watchdog/SentiroUnit.h"

#include <cstdint>
#include <stdexcept>

#include "platform/os/CodePage.h"
#include "platform/os/IniFile.h"
#include "server/foundation/Settings.h"

namespace {

constexpr std::size_t kShortString = 255;
constexpr int32_t kWaitLimit = 86400;  // a wait is shorter than a day

// A setting the form cannot work with; its creation stops there.
class TSettingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool ReadNumber(std::string_view text, std::size_t& pos, int& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && pos - start < 2 && text[pos] >= '0' && text[pos] <= '9')
    value = value * 10 + (text[pos++] - '0');
  return pos > start;
}

// [section] Time: nothing when it is empty (no such time is set); a text that is not a time of day stops the form.
std::optional<TTimeOfDay> ReadTimeKey(const os::IniFile& ini, const char* section) {
  const std::string text = ini.ReadString(section, "Time", "");
  if (text.empty()) return std::nullopt;
  const auto time = ParseTimeText(text);
  if (!time)
    throw TSettingError(std::string("[") + section + "] Time \"" + text +
                        "\" of WBX7.ini is not a valid time of day; the watchdog does nothing until it is mended "
                        "and the watchdog is started again");
  return time;
}

int32_t ReadWaitSeconds(const os::IniFile& ini) {
  const std::string text = ini.ReadString("Restart", "WaitSeconds", "");
  if (text.empty()) return 0;
  // The integer rule gives its default for anything that is not a whole number; two defaults tell it apart.
  const int32_t value = os::IniFile::StrToIntDef(text, 0);
  const bool number = value == os::IniFile::StrToIntDef(text, 1);
  if (!number || value < 0 || value >= kWaitLimit)
    throw TSettingError("[Restart] WaitSeconds \"" + text +
                        "\" of WBX7.ini is not a number of seconds from 0 to 86399; the watchdog does nothing until "
                        "it is mended and the watchdog is started again");
  return value;
}

int64_t MsOfDay(const os::DateTime& t) {
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

}  // namespace

std::optional<TTimeOfDay> ParseTimeText(std::string_view text) {
  TTimeOfDay t;
  std::size_t pos = 0;
  if (!ReadNumber(text, pos, t.hour) || pos >= text.size() || text[pos++] != ':') return std::nullopt;
  if (!ReadNumber(text, pos, t.minute)) return std::nullopt;
  if (pos < text.size()) {
    if (text[pos++] != ':' || !ReadNumber(text, pos, t.second) || pos != text.size()) return std::nullopt;
  }
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

TForm1::TForm1(TSentiroServices services) : m_services(std::move(services)) {}

os::DateTime TForm1::Now() const { return m_services.Now ? m_services.Now() : os::Now(); }

void TForm1::FormCreate(const std::string& iniPath) {
  if (m_services.RegisterWindowMessage) iTaskbarMsg = m_services.RegisterWindowMessage(kTaskbarCreatedMessage);
  IconData.szTip = os::CutUtf8(Caption, kNotifyTipLimit);
  AddIcon();
  try {
    ReadSettings(iniPath);
  } catch (const TSettingError& e) {
    CreateError = e.what();
    if (m_services.ShowError) m_services.ShowError(CreateError);
    if (OnChange) OnChange();
    return;
  }
  TimerTimer();
  TimerEnabled = !m_ended;
  if (OnChange) OnChange();
}

void TForm1::ReadSettings(const std::string& iniPath) {
  const os::IniFile ini = OpenIni(iniPath);
  sTitle = os::CutUtf8(ini.ReadString("WBX", "Title", "WBX7"), kShortString);

  if (const auto time = ReadTimeKey(ini, "Restart")) {
    iRestartHour = static_cast<uint32_t>(time->hour);
    iRestartMin = static_cast<uint32_t>(time->minute);
    bRestart = true;
    iWaitSeconds = ReadWaitSeconds(ini);
    iWaitCount = 0;
    if (iWaitSeconds > 0) ResumeWait(Now(), *time);
  }
  if (const auto time = ReadTimeKey(ini, "Close")) {
    iCloseHour = static_cast<uint32_t>(time->hour);
    iCloseMin = static_cast<uint32_t>(time->minute);
    bClose = true;
  }
}

// Started inside a restart's wait (today's restart time, with its seconds, passed by less than the wait): the
// watchdog that ran before closed the server, so that restart counts as done and only the rest of the wait is left.
// A rest of 2 seconds or less is not waited for.
void TForm1::ResumeWait(const os::DateTime& now, const TTimeOfDay& restart) {
  const int64_t restartMs = ((restart.hour * 60LL + restart.minute) * 60 + restart.second) * 1000;
  const int64_t passedMs = MsOfDay(now) - restartMs;
  if (passedMs <= 0 || passedMs >= iWaitSeconds * 1000LL) return;
  // Without this, a wait that ends inside the restart minute would be followed by a second close in that minute.
  bRestartDone = true;
  iWaitCount = static_cast<int32_t>((iWaitSeconds * 1000LL - passedMs) / 1000);
  if (iWaitCount > 2) {
    bWaitRestart = true;
    m_resumedWait = true;
  }
}

void TForm1::TimerTimer() {
  const os::DateTime now = Now();
  const auto hour = static_cast<uint32_t>(now.hour);
  const auto minute = static_cast<uint32_t>(now.minute);

  if (bClose && hour == iCloseHour && minute == iCloseMin) {
    if (ServerWindowExists()) {
      CloseServerWindow();
      if (m_services.Sleep) m_services.Sleep(std::chrono::milliseconds(1000));
    }
    End();
    return;
  }

  if (bWaitRestart) {
    if (iWaitCount > 0) {
      --iWaitCount;
      return;
    }
    if (ServerWindowExists()) {
      ShowMemo(kWindowFoundText);
      // A resumed wait closed nothing: a server that is there now was started meanwhile and is simply watched;
      // waiting on for it to go would stop every later check and every later restart.
      if (m_resumedWait) {
        bWaitRestart = false;
        m_resumedWait = false;
      }
      return;
    }
    bWaitRestart = false;
    m_resumedWait = false;
    StartServer();
    ShowMemo(kCallForServerText);
    return;
  }

  if (bRestart && hour == iRestartHour && minute == iRestartMin) {
    if (bRestartDone) return;
    if (ServerWindowExists()) CloseServerWindow();
    bRestartDone = true;
    iWaitCount = iWaitSeconds;
    bWaitRestart = true;
    m_resumedWait = false;
    return;
  }

  bRestartDone = false;
  if (ServerWindowExists()) {
    ShowMemo(kWindowFoundText);
  } else {
    StartServer();
    ShowMemo(kCallForServerText);
  }
}

void TForm1::OnNotifyIcon(TTrayEvent event) {
  switch (event) {
    case TTrayEvent::LeftDoubleClick:
      if (Visible && m_services.BringToFront) m_services.BringToFront();
      break;
    case TTrayEvent::RightButtonUp:
      if (m_services.BringToFront) m_services.BringToFront();
      if (!Visible && m_services.OpenPopupAtCursor) m_services.OpenPopupAtCursor();
      break;
    case TTrayEvent::Other:
      break;
  }
}

void TForm1::OnWindowMessage(uint32_t message) {
  if (iTaskbarMsg == 0 || message != iTaskbarMsg) return;
  AddIcon();
  if (m_services.Repaint) m_services.Repaint();
}

void TForm1::RestartWBXMIClick() {
  if (ServerWindowExists()) CloseServerWindow();
}

bool TForm1::FormCloseQuery() {
  if (ServerWindowExists()) CloseServerWindow();
  return true;
}

void TForm1::RequestClose() {
  if (FormCloseQuery()) End();
}

bool TForm1::ServerWindowExists() const { return m_services.WindowExists && m_services.WindowExists(sTitle); }

void TForm1::CloseServerWindow() {
  if (m_services.CloseWindow) m_services.CloseWindow(sTitle);
}

void TForm1::StartServer() {
  if (m_services.StartServer) m_services.StartServer();
}

void TForm1::ShowMemo(const char* text) {
  Memo1 = text;
  if (OnChange) OnChange();
  if (m_services.Repaint) m_services.Repaint();
}

void TForm1::AddIcon() {
  if (m_services.AddNotifyIcon) m_services.AddNotifyIcon(IconData);
}

void TForm1::End() {
  if (m_ended) return;
  m_ended = true;
  TimerEnabled = false;
  if (m_services.EndProgram) m_services.EndProgram();
}
