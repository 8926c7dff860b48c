// Registration of the waiter's code (REGIS, RIGHTS) and the menu check and download (LMN325).
#include "client/core/Registration.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "client/core/ClientSettings.h"
#include "client/core/Commands.h"
#include "client/core/LinkMonitor.h"
#include "client/core/LocalFiles.h"
#include "client/core/MenuModel.h"
#include "client/core/ServerConnection.h"
#include "client/core/ServerMessages.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/Sync.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "platform/os/DeviceClock.h"
#include "platform/os/WideFormat.h"

std::atomic<std::uint8_t> g_bPaymentAllowed{0};
std::atomic<std::uint8_t> g_bPaymentButton{0};
std::atomic<std::uint8_t> g_bDynamicTableList{0};
std::atomic<std::uint8_t> g_bExportMode{0};
std::atomic<int> g_iMenuLoadMinutes{MENU_NEVER_LOADED};
std::atomic<std::uint8_t> g_bMenuFresh{0};

namespace {

constexpr int MSG_CONNECTION_ERROR = 22;  // "Connection error."
constexpr int MSG_TRANSMISSION_ERROR = 23;
constexpr int MSG_MENU_NOT_ERASED = 26;
constexpr int MSG_MODI_NOT_ERASED = 27;
constexpr int MSG_MENU_SAVING = 30;
constexpr int MSG_TABLE_SYNC_START = 36;
constexpr int MSG_NO_SUCH_WAITER = 71;
constexpr int kMinutesPerDay = 1440;
constexpr std::size_t kRightsTablesMax = 200;
constexpr std::size_t kMenuLengths = 7 * 4;

const char16_t* const kMenuFiles[7] = {kMenuFile,       kModiFile,       kSchemeFile,    kCoursesFile,
                                       kGuestTypesFile, kOrderTypesFile, kOrderVoidsFile};

std::mutex g_stateLock;  // guards the text below
std::string g_menuWaiterCode;

int MinuteOfDayNow() {
  os::SystemTime now = os::GetDeviceLocalTime();
  return now.hour * 60 + now.minute;
}

// The end of a registration that leaves no waiter logged in: no rights, no payment right.
void ClearRights(CWaiterSession& s) {
  s.m_RightsA = s.m_RightsB = s.m_RightsC = 0;
  s.m_RightsTables.clear();
  g_bPaymentAllowed = 0;
}

// A REGIS answer as the server writes it: a one-digit status on its own line; for a known waiter (status other than
// "0") the waiter's code in digits and a name line; the carriage return that ends it. An answer cut short, the request
// echoed back or bytes garbled on the way say nothing about the waiter: the log-in then fails as a faulty answer,
// never as an unknown waiter.
bool IsWholeRegistrationAnswer(std::string_view data) {
  data = data.substr(0, data.find('\0'));
  const std::size_t end = data.find('\r');
  if (end == std::string_view::npos) return false;
  data = data.substr(0, end);
  std::vector<std::string_view> lines;
  for (std::size_t lf; lines.size() < 3 && (lf = data.find('\n')) != std::string_view::npos; data.remove_prefix(lf + 1))
    lines.push_back(data.substr(0, lf));
  if (lines.empty() || lines[0].size() != 1 || lines[0][0] < '0' || lines[0][0] > '9') return false;
  if (lines[0] == "0") return true;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return lines.size() == 3 && !lines[1].empty() && std::all_of(lines[1].begin(), lines[1].end(), digit);
}

// Writes the lines from `first` on (each followed by a line feed) into a settings file that does not exist yet.
void WriteSettingsText(const char* answer, int first, const std::string& path) {
  if (access(path.c_str(), F_OK) == 0) return;
  std::string text;
  std::vector<char> line(2049);
  for (int n = first; GetLine2048(answer, n, line.data()); ++n) text += std::string(line.data()) + "\n";
  WriteWholeFile(path, text);
}

// A decimal number of the rights answer, all of the field: an optional minus and digits.
bool ReadRightsNumber(std::string_view text, std::int32_t& value) {
  std::string_view digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  long long number = std::atoll(std::string(text).c_str());
  if (number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<std::int32_t>(number);
  return true;
}

// Sets the device clock to the server's time when they differ to the minute; the host's clock is never touched.
void FollowServerClock(const CServerDateTime& server) {
  if (server.Year == 0) return;
  os::SystemTime local = os::GetDeviceLocalTime();
  if (local.year == server.Year && local.month == server.Month && local.day == server.Day &&
      local.hour == server.Hour && local.minute == server.Minute)
    return;
  os::SystemTime set;
  set.year = server.Year;
  set.month = server.Month;
  set.day = server.Day;
  set.hour = server.Hour;
  set.minute = server.Minute;
  os::SetDeviceLocalTime(set);
}

}  // namespace

bool CRegistration::Fail(std::u16string_view text) {
  CWaiterSession& s = m_Session;
  m_Connection.reset();
  // The code that REGIS may have set goes, so that no poll asks for his messages.
  s.SetWaiterCode("");
  ClearRights(s);
  StatusShowError(text);
  StatusClose(0);
  s.m_StatusText.clear();
  return false;
}

bool CRegistration::Request(std::vector<char> packet, bool checkProtocol) {
  m_Connection.emplace();
  if (!m_Connection->Request(std::move(packet))) return Fail(GetString(MSG_NOT_SENT));
  m_Session.m_LastRequestTime = os::Now();
  if (!m_Connection->Receive()) return Fail(GetString(MSG_NO_ANSWER));
  // The dialog is closed after the message, so the waiter is never left before a screen that waits for nothing.
  if (checkProtocol && m_Connection->AnswerProtocolNo() != DATA_PROTOCOL_NO)
    return Fail(os::WFormat(GetString(kTextDataProtocol), DATA_PROTOCOL_NO));
  if (m_Connection->IsErrorAnswer())
    return Fail(GetString(m_Connection->IsRefusal() ? kTextServerRefused : MSG_NO_ANSWER));
  return true;
}

bool CRegistration::ApplyRegistration() {
  CWaiterSession& s = m_Session;
  const char* answer = m_Connection->AnswerData();
  TRegistrationAnswer read;
  const ERegistrationAnswer told = ReadRegistrationAnswer(answer, read);
  if (told != ERegistrationAnswer::Registered)
    return Fail(GetString(told == ERegistrationAnswer::Faulty ? MSG_TRANSMISSION_ERROR : MSG_NO_SUCH_WAITER));
  g_bDynamicTableList = read.status == "2";
  // The code is kept in the session only: no registry value holds it in the clear.
  s.SetWaiterCode(read.code);
  s.SetWaiterName(Utf8ToWideString(read.name));
  g_bPaymentButton = read.paymentButton;
  if (read.timeRead)
    s.m_ServerTime = CServerDateTime{read.clock[0], read.clock[1], read.clock[2], read.clock[3], read.clock[4]};
  g_bExportMode = read.exportMode;
  if (read.settings) {
    WriteSettingsText(answer, 12, SettingsFilePath(SETTINGS_FILE_NAME));
    int number = SafeAtoi(s.m_WaiterCode.c_str());
    if (number > 0) WriteSettingsText(answer, 12, SettingsFilePath(WaiterSettingsFileName(number)));
  }
  LoadWaiterSettings(SafeAtoi(s.m_WaiterCode.c_str()));
  // After the waiter's settings: what his work's file tells him is in his language.
  s.m_pExchange->TakeWaiter(s.m_WaiterCode);
  return true;
}

bool CRegistration::Run() {
  CWaiterSession& s = m_Session;
  try {
    s.m_pConnection.reset();
    StatusSetLine(GetString(kTextRegistration));
    std::string data = "7" + m_Code + std::string(1, '\0') + std::string(1, '\2');
    if (!Request(MakeRequestPacket("REGIS", data, {}), true) || !ApplyRegistration()) return false;
    if (!Request(MakeTextRequest("RIGHTS", s.m_WaiterCode, {}), false)) return false;
    // A refused or unreadable answer leaves the waiter without rights: they were cleared when the log-in began.
    TRightsAnswer rights;
    if (ReadRightsAnswer(AnswerText(*m_Connection), rights)) {
      s.m_RightsA = rights.a;
      s.m_RightsB = rights.b;
      s.m_RightsC = rights.c;
      s.m_RightsTables = std::move(rights.tables);
    }
    m_Connection.reset();
    g_bPaymentAllowed = RightsAllowPayment(s.m_RightsA, s.m_RightsB);
    return true;
  } catch (const std::exception&) {
    return Fail(GetString(MSG_TRANSMISSION_ERROR));
  }
}

namespace {

// Erases the seven files and writes the sections in their place, then reads the menu and the reference lists back.
EMenuCheck SaveMenuFiles(CWaiterSession& s, const std::string (&sections)[7]) {
  for (int i = 0; i < 7; ++i) {
    std::string path = TempFilePath(kMenuFiles[i]);
    if (unlink(path.c_str()) != 0 && errno == EACCES) {
      // The old menu stays as it is: nothing of the new one is written over half of it.
      if (i == 0) return EMenuCheck::MenuNotErased;
      if (i == 1) return EMenuCheck::ModiNotErased;
    }
  }
  bool written = true;
  for (int i = 0; i < 7; ++i) {
    std::ofstream file(TempFilePath(kMenuFiles[i]), std::ios::binary | std::ios::trunc);
    file.write(sections[i].data(), static_cast<std::streamsize>(sections[i].size()));
    written = written && file.good();
  }
  s.m_pMenu->Clear();
  // A menu that cannot be read back is no menu: the next check downloads it again.
  if (!written || !s.m_pMenu->LoadFiles()) return EMenuCheck::NotRead;
  s.LoadCourses();
  s.LoadGuestTypes();
  s.LoadOrderTypes();
  s.LoadVoidReasons();
  return EMenuCheck::Usable;
}

// LMN325 and its answer on the session's command connection, which the caller lets go.
EMenuCheck DownloadMenu(CWaiterSession& s) {
  CServerConnection& connection = s.m_pConnection.emplace();
  if (!connection.Request(MakeRequestPacket("LMN325", {}, s.m_WaiterCode))) return EMenuCheck::NotSent;
  s.m_LastRequestTime = os::Now();
  if (!connection.Receive()) return EMenuCheck::NoAnswer;
  // The server answers "no menu" with the request itself: no section lengths, nothing to read them from.
  const std::size_t size = connection.AnswerDataLength();
  const bool noMenu = connection.IsErrorAnswer() || size == 0;
  std::string sections[7];
  const bool split = !noMenu && SplitMenuSections(connection.AnswerData(), size, sections);
  if (!split) connection.SendEndAndClose();
  if (connection.IsRefusal()) return EMenuCheck::Refused;
  if (noMenu) return EMenuCheck::NoMenu;
  if (!split) return EMenuCheck::BadAnswer;
  return SaveMenuFiles(s, sections);
}

}  // namespace

std::string MenuWaiterCode() {
  std::lock_guard<std::mutex> hold(g_stateLock);
  return g_menuWaiterCode;
}

int MinutesSinceMenuLoad(int loadMinutes, int nowMinutes) {
  return loadMinutes > nowMinutes ? nowMinutes + kMinutesPerDay - loadMinutes : nowMinutes - loadMinutes;
}

int MenuCheckMessage(EMenuCheck why) {
  switch (why) {
    case EMenuCheck::Usable:
      return 0;
    case EMenuCheck::NotSent:
    case EMenuCheck::NoAnswer:
      return MSG_NOT_SENT;
    case EMenuCheck::NoMenu:
      return MSG_NO_ANSWER;
    case EMenuCheck::Refused:
      return kTextServerRefused;
    case EMenuCheck::BadAnswer:
    case EMenuCheck::NotRead:
      return MSG_TRANSMISSION_ERROR;
    case EMenuCheck::MenuNotErased:
      return MSG_MENU_NOT_ERASED;
    case EMenuCheck::ModiNotErased:
      return MSG_MODI_NOT_ERASED;
  }
  return MSG_TRANSMISSION_ERROR;
}

bool ReadRightsAnswer(std::string_view answer, TRightsAnswer& rights) {
  TFieldReader fields(answer);
  std::string_view status, words, tables;
  if (!fields.Next(status) || status != "0" || !fields.Next(words) || !fields.Next(tables)) return false;
  TRightsAnswer read;
  std::int32_t* value[3] = {&read.a, &read.b, &read.c};
  for (int i = 0; i < 3; ++i) {
    std::size_t comma = i < 2 ? words.find(',') : words.size();
    if (comma == std::string_view::npos || !ReadRightsNumber(words.substr(0, comma), *value[i])) return false;
    words.remove_prefix(std::min(words.size(), comma + 1));
  }
  while (!tables.empty()) {
    std::size_t comma = tables.find(',');
    std::int32_t code = 0;
    if (!ReadRightsNumber(tables.substr(0, comma), code)) return false;
    if (read.tables.size() < kRightsTablesMax) read.tables.push_back(code);
    tables.remove_prefix(comma == std::string_view::npos ? tables.size() : comma + 1);
  }
  rights = std::move(read);
  return true;
}

bool RightsAllowPayment(std::int32_t a, std::int32_t b) { return (a & 0x100000) != 0 && (b & 0x400) != 0; }

ERegistrationAnswer ReadRegistrationAnswer(const char* answer, TRegistrationAnswer& out) {
  if (!IsWholeRegistrationAnswer(answer)) return ERegistrationAnswer::Faulty;
  char line[257];
  if (!GetLine40(answer, 1, line) || std::strcmp(line, "0") == 0) return ERegistrationAnswer::NoSuchWaiter;
  out.status = line;
  if (GetLine40(answer, 2, line)) out.code = line;
  if (GetLine256(answer, 3, line)) out.name = line;
  out.paymentButton = !(GetLine40(answer, 4, line) && line[0] == '0');
  out.timeRead = true;
  for (int i = 0; i < 5; ++i) {
    if (GetLine40(answer, 6 + i, line)) out.clock[i] = static_cast<std::uint16_t>(SafeAtoi(line));
    else out.timeRead = false;
  }
  out.exportMode = GetLine40(answer, 11, line) && std::strcmp(line, "2") == 0;
  out.settings = GetLine40(answer, 12, line) != nullptr;
  return ERegistrationAnswer::Registered;
}

bool SplitMenuSections(const char* data, std::size_t size, std::string (&sections)[7]) {
  if (!data || size < kMenuLengths) return false;
  std::size_t offset = kMenuLengths;
  for (int i = 0; i < 7; ++i) {
    std::int32_t length = 0;
    std::memcpy(&length, data + 4 * i, 4);
    if (length < 0 || static_cast<std::size_t>(length) > size - offset) return false;
    sections[i].assign(data + offset, static_cast<std::size_t>(length));
    offset += static_cast<std::size_t>(length);
  }
  return true;
}

// ---- registration ----

void CWaiterSession::StartRegistrationThread(std::u16string_view waiterCode) { m_pRegistration->Start(waiterCode); }

void CRegistration::Start(std::u16string_view code) {
  Wait();
  {
    std::lock_guard<std::recursive_mutex> hold(m_Session.m_Lock);
    m_Session.BeginLogin();
  }
  std::lock_guard<std::mutex> hold(m_ThreadLock);
  m_Code.clear();
  for (char16_t c : code.substr(0, WAITER_CODE_MAX)) m_Code += static_cast<char>(c & 0xFF);
  m_Thread = std::thread([this] { RunThread(); });
}

void CRegistration::Wait() {
  std::lock_guard<std::mutex> hold(m_ThreadLock);
  if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
}

void CWaiterSession::BeginLogin() {
  {
    std::lock_guard<std::mutex> hold(m_CodeLock);
    m_bLoggingIn = true;
    ++m_LoginNumber;
    m_WaiterCode.clear();
  }
  // After the new number: a poll of the former waiter that is still under way can no longer queue anything.
  ClearMessageQueue();
  m_WaiterName.clear();
  ClearRights(*this);
  g_bPaymentButton = 0;
}

void CWaiterSession::EndLogin(bool reachedMainScreen) {
  if (!reachedMainScreen) {
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    SetWaiterCode("");
    ClearRights(*this);
  }
  m_bLoggingIn = false;
}

bool CWaiterSession::WaiterForPoll(std::string& code, std::uint32_t& login) const {
  std::lock_guard<std::mutex> hold(m_CodeLock);
  if (m_bLoggingIn || m_WaiterCode.empty()) return false;
  code = m_WaiterCode;
  login = m_LoginNumber;
  return true;
}

void CRegistration::RunThread() {
  CWaiterSession& s = m_Session;
  std::unique_lock<std::recursive_mutex> hold(s.m_Lock);
  if (!IsServerReachable()) {
    Fail(GetString(MSG_CONNECTION_ERROR));
    return;
  }
  if (!Run()) return;
  CServerDateTime server = s.m_ServerTime;
  hold.unlock();
  FollowServerClock(server);
  StatusSetLine(GetString(kTextRegistrationOk));
  s.StartSyncThread(false);
}

// ---- menu ----

EMenuCheck CWaiterSession::CheckMenu() {
  bool fresh = g_bMenuFresh != 0;
  if (g_iMenuLoadMinutes != MENU_NEVER_LOADED && g_Settings.MENU.UpTm != 0) {
    fresh = MinutesSinceMenuLoad(g_iMenuLoadMinutes, MinuteOfDayNow()) <= g_Settings.MENU.UpTm;
    g_bMenuFresh = fresh;
  }
  // The menu is the waiter's own: another waiter on the same device gets his.
  if (fresh && g_Settings.MENU.Cash && MenuWaiterCode() == m_WaiterCode) return EMenuCheck::Usable;
  StatusSetLine(GetString(MSG_MENU_SAVING));
  const EMenuCheck downloaded = DownloadMenu(*this);
  m_pConnection.reset();
  if (downloaded != EMenuCheck::Usable) return downloaded;
  StatusSetLine(GetString(MSG_TABLE_SYNC_START));
  g_bMenuFresh = 1;
  g_iMenuLoadMinutes = MinuteOfDayNow();
  {
    std::lock_guard<std::mutex> hold(g_stateLock);
    g_menuWaiterCode = m_WaiterCode;
  }
  const std::string& priceTable = g_Settings.MMPRCS.TC;
  if (priceTable.empty()) return EMenuCheck::Usable;
  PriceList dishes, modifiers;
  if (RequestPrices(priceTable, dishes, modifiers)) m_pMenu->ApplyPrices(dishes, modifiers);
  return EMenuCheck::Usable;
}
