// The waiter's log-in (REGIS, then RIGHTS) on a thread of its own, and the menu check that begins every
// synchronisation: when the local menu is not fresh, LMN325 rewrites the seven files of \TEMP\ and the menu is
// reloaded, then the prices of the configured price table code apply.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/core/ServerConnection.h"

class CWaiterSession;

// What the registration answered (read by the order dialog and the bill exchange).
extern std::atomic<std::uint8_t> g_bPaymentAllowed;   // rights A bit 0x100000 and B bit 0x400
extern std::atomic<std::uint8_t> g_bPaymentButton;    // the order dialog shows its payment button
extern std::atomic<std::uint8_t> g_bDynamicTableList;  // status "2": the working list grows beyond its slots
extern std::atomic<std::uint8_t> g_bExportMode;       // the server exports bills instead of saving them

// Menu state: the minute of the day of the last menu load (MENU_NEVER_LOADED for never), whether the menu counts
// as fresh, and the waiter it was loaded for (each waiter gets the menu he may sell).
inline constexpr int MENU_NEVER_LOADED = 10000;
extern std::atomic<int> g_iMenuLoadMinutes;
extern std::atomic<std::uint8_t> g_bMenuFresh;
std::string MenuWaiterCode();

// Minutes since the last menu load at `nowMinutes` (minute of the day), counting across midnight.
int MinutesSinceMenuLoad(int loadMinutes, int nowMinutes);

// What the menu check found (CWaiterSession::CheckMenu).
enum class EMenuCheck {
  Usable,         // fresh, or downloaded and read back
  NotSent,        // LMN325 could not be sent
  NoAnswer,       // its answer never came whole (lost, late)
  Refused,        // the server serves as many connections from this address as it may
  NoMenu,         // the server has no menu to give: it sent the request back, or an answer with the error bit
  BadAnswer,      // the sections do not fit the data that arrived (cut, garbled)
  NotRead,        // the files could not be written, or the menu read back from them
  MenuNotErased,  // the old menu file could not be erased (it is kept)
  ModiNotErased,  // the old modifier file could not be erased (it is kept)
};
// The message that tells the waiter why the menu check failed.
int MenuCheckMessage(EMenuCheck why);

// One waiter's log-in on a thread of its own: the link check, REGIS, then RIGHTS, each on a connection the
// registration owns; when the waiter is logged in, the clock follows the server's and a synchronisation starts.
// Every failure, from whichever step, leaves by Fail: the waiter is told once, nobody is logged in, the progress
// dialog closes.
class CRegistration {
 public:
  explicit CRegistration(CWaiterSession& session) : m_Session(session) {}
  // Waits for a log-in under way.
  ~CRegistration() { Wait(); }
  CRegistration(const CRegistration&) = delete;
  CRegistration& operator=(const CRegistration&) = delete;

  // Starts the log-in of `code` (at most WAITER_CODE_MAX characters, the low byte of each), once one under way
  // has ended.
  void Start(std::u16string_view code);
  // Waits until the log-in under way has ended.
  void Wait();

 private:
  // The thread's body.
  void RunThread();
  // Under the session lock: REGIS and RIGHTS; true when the waiter is logged in.
  bool Run();
  // The one way out of a failed log-in; false.
  bool Fail(std::u16string_view text);
  bool Request(std::vector<char> packet, bool checkProtocol);
  bool ApplyRegistration();

  CWaiterSession& m_Session;
  std::string m_Code;
  std::optional<CServerConnection> m_Connection;
  std::mutex m_ThreadLock;  // serialises starting and joining the thread
  std::thread m_Thread;
};

// The sections of an LMN325 answer's data, in the order of the files: false when the data is too short for the
// seven lengths, a length is negative, or the sections reach past the data that arrived.
bool SplitMenuSections(const char* data, std::size_t size, std::string (&sections)[7]);

// A RIGHTS answer, "0;A,B,C;t1,t2,...;" with at most RIGHTS_TABLES_MAX table codes kept.
struct TRightsAnswer {
  std::int32_t a = 0, b = 0, c = 0;
  std::vector<std::int32_t> tables;
};
// False for a refusal and for an answer that is not whole: cut, garbled or the request echoed back. The waiter
// then has no rights at all, and so no payment right.
bool ReadRightsAnswer(std::string_view answer, TRightsAnswer& rights);
// The payment right the rights words give: A bit 0x100000 and B bit 0x400.
bool RightsAllowPayment(std::int32_t a, std::int32_t b);

// What a REGIS answer's lines say (its settings text, from line 12 on, is read where it is written).
struct TRegistrationAnswer {
  std::string status;  // line 1: "0" no such waiter, "2" a dynamic table list, other a registered waiter
  std::string code;    // line 2
  std::string name;    // line 3, UTF-8
  bool paymentButton = true;  // line 4 does not begin with "0"
  bool timeRead = false;      // lines 6 to 10 were all there
  std::uint16_t clock[5] = {};  // year, month, day, hour, minute
  bool exportMode = false;    // line 11 is "2"
  bool settings = false;      // line 12 is there
};
// What a REGIS answer tells: a faulty answer (cut, echoed back or garbled, its status line missing, empty or not a
// single digit) says nothing about the waiter; status "0" is no such waiter; any other digit a registered waiter.
enum class ERegistrationAnswer { Faulty, NoSuchWaiter, Registered };
// Reads a zero-terminated REGIS answer text; `out` is filled only for a registered waiter.
ERegistrationAnswer ReadRegistrationAnswer(const char* answer, TRegistrationAnswer& out);
