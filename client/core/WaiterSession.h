// The waiter's session: the one object that holds what the handheld knows of the waiter's work (tables, menu,
// reference lists, hall plans, rights, prices) and the lock that lets only one request to the order server run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/HallPlans.h"
#include "client/core/LocalFiles.h"
#include "client/core/MenuModel.h"
#include "client/core/ServerConnection.h"
#include "client/core/TableList.h"
#include "client/core/UnsentWork.h"
#include "platform/os/Clock.h"

struct CServerMessage;
class CBillExchange;
class CRegistration;
enum class EMenuCheck;

// The session's hall plans, in the order the server lists them.
using CHallPlanList = CHallPlans;

// The server's clock as it last sent it (registration and synchronisation).
struct CServerDateTime {
  std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
};

// Results of the last synchronisation (CWaiterSession::LastSyncResult).
enum : std::uint8_t {
  SYNC_RESULT_OK = 0,
  SYNC_RESULT_LINK_DOWN = 1,
  SYNC_RESULT_MENU_FAILED = 2,
  SYNC_RESULT_TABLES_FAILED = 3,        // the table exchange failed
  SYNC_RESULT_TABLES_FAILED_AGAIN = 4,  // it failed after a quantity limit in the same run
  SYNC_RESULT_QUANTITY_LIMIT = 5,
};

// What became of a payment (CWaiterSession::PayOrder).
enum class EPayment : std::uint8_t {
  Taken,    // the server answered that the POS server took it
  Refused,  // the server refused it, with its reason
  NotSent,  // it never reached the server
  Unknown,  // it was sent and no answer was read: the POS server may have taken it
  NoOrder,  // the working list holds no order of that table: nothing was sent
};

inline constexpr std::size_t WAITER_NAME_MAX = 119;  // wide characters
inline constexpr std::size_t WAITER_CODE_MAX = 11;   // bytes
inline constexpr std::size_t RIGHTS_TABLES_MAX = 200;

class CWaiterSession {
 public:
  CWaiterSession();
  virtual ~CWaiterSession();
  CWaiterSession(const CWaiterSession&) = delete;
  CWaiterSession& operator=(const CWaiterSession&) = delete;

  std::uint8_t m_bBusy = 0;            // the waiter is working in a table's order

  // Tables (as NEWORD sent them) whose new order the server may have made though its answer never came.
  std::vector<CUnansweredNewOrder> m_UnansweredNewOrders;

  // The working list the screens show and edit.
  std::unique_ptr<CTableList> m_pTables;

  std::unique_ptr<CMenuModel> m_pMenu;

  // The connection of the command in progress (the order commands, the menu download, the hall plans), held as a
  // value; empty between requests. A failed step never lets it go by itself: the command does (OnConnectionLost or
  // reset()). The bill exchange and the registration hold connections of their own.
  std::optional<CServerConnection> m_pConnection;

  os::DateTime m_LastRequestTime;      // set after every request that was sent

  std::unique_ptr<CHallPlans> m_pHallPlans;
  // The plans were compared with the server's in this run (the first synchronisation that reaches them).
  std::uint8_t m_bHallPlansChecked = 0;

  // From the rights answer.
  std::int32_t m_RightsA = 0, m_RightsB = 0, m_RightsC = 0;
  std::vector<std::int32_t> m_RightsTables;  // at most RIGHTS_TABLES_MAX table codes

  // Price lists of the configured price table code.
  PriceList m_DishPrices;
  PriceList m_ModifierPrices;

  // Reference lists, read from the files of \TEMP\.
  std::vector<CourseRecord> m_Courses;
  std::vector<GuestTypeRecord> m_GuestTypes;
  std::vector<OrderTypeRecord> m_OrderTypes;
  std::vector<VoidReasonRecord> m_VoidReasons;

  // Held for every request exchange with the order server. Recursive as the critical section it stands for:
  // the synchronisation worker holds it for its whole run while the commands it calls run inside it.
  std::recursive_mutex m_Lock;
  // Plans a synchronisation refreshed, waiting for TakeRefreshedPlans; guarded by m_RefreshedPlansLock.
  std::unique_ptr<CHallPlans> m_pRefreshedPlans;
  std::mutex m_RefreshedPlansLock;

  CServerDateTime m_ServerTime;

  std::u16string m_WaiterName;   // "Waiter" until a registration sets it; at most WAITER_NAME_MAX characters
  // Empty: no waiter is logged in; at most WAITER_CODE_MAX characters. Written under m_CodeLock, which the message
  // poll takes to read it from its own thread.
  std::string m_WaiterCode;
  std::u16string m_TableNotice;  // shown after the waiter name on the main screen when not empty
  std::vector<std::string> m_PrecheckTables;
  std::u16string m_StatusText;   // emptied when a synchronisation ends

  // Sets the waiter code, cut to WAITER_CODE_MAX bytes; a new code (an empty one too) ends the log-in in force.
  void SetWaiterCode(std::string_view code);

  // ---- Log-in (Registration.cpp) ----
  // A log-in begins: no waiter, no rights, no payment right, no queued message; the message poll waits.
  void BeginLogin();
  // The log-in has ended; one that did not reach the main screen leaves no waiter logged in.
  void EndLogin(bool reachedMainScreen);
  // The code of the waiter whose messages the poll may fetch, and the number of his log-in; false while nobody is
  // logged in or a log-in is under way.
  bool WaiterForPoll(std::string& code, std::uint32_t& login) const;
  // Whether `login` is still the log-in in force.
  bool IsLoginInForce(std::uint32_t login) const { return login == m_LoginNumber.load(); }
  // Sets the waiter name, cut to WAITER_NAME_MAX characters.
  void SetWaiterName(std::u16string_view name);

  mutable std::mutex m_CodeLock;             // guards m_WaiterCode against the poll's read
  std::atomic<std::uint32_t> m_LoginNumber{0};  // counts the log-ins and log-offs
  std::atomic<bool> m_bLoggingIn{false};

  // ---- Local files, hall plans and sub-table names (LocalFiles.cpp, HallPlans.cpp, SubTableName.cpp) ----
  // Each empties its reference list and reads its file of \TEMP\; a missing file leaves the list empty.
  void LoadCourses();
  void LoadGuestTypes();
  void LoadOrderTypes();
  void LoadVoidReasons();
  // Writes \TEMP\TABLES7.TXT from the working list; 0 after an error on the status line.
  int SaveTablesFile();
  // The hall plans the screens show: all but a last plan without a picture (the collecting "_Null_Plan_").
  int GetPlanCount() const;
  // The table code of the first plan position (of every plan) named `name`; empty when there is none.
  void FindTableCodeByName(std::u16string& code, std::u16string_view name) const;
  // A further order's name for table `name` on plan `planIndex` (see MakeSubTableName in TableList.h): 1 when made
  // or left unchanged, 0 when refused (the cut name is an existing order's; the caller shows message 88).
  int MakeSubTableName(std::u16string& name, int planIndex) const;

  // ---- Order commands (Commands.cpp); 1 on success, 0 on failure ----
  // NEWORD for a table opened on the main screen, with the order's price lists. Locks.
  int CreateOrder(std::string_view table, int guests, std::string_view seatLabels, std::int32_t& visit,
                  std::int32_t& order, std::string& tableName, std::string& error,
                  PriceList& dishPrices, PriceList& modifierPrices);
  // NEWORD for a table the synchronisation creates on the server (inside the worker's hold of the lock).
  int SendNewTableOrder(std::string_view table, int guests, std::string_view seatLabels, std::int32_t& visit,
                        std::int32_t& order, std::string& tableName, std::string& error);
  // OPENO: the order's identifiers and price lists. Locks. On failure `failure` (when given) gets what to tell the
  // waiter: the lost link's message, or that the price list did not arrive whole.
  int OpenOrder(std::int32_t& visit, std::int32_t& order, PriceList& dishPrices,
                PriceList& modifierPrices, std::u16string* failure = nullptr);
  // PAYORD for the whole of the working list's order that `order` is (by its key, whatever its name); `error` gets
  // the server's text (UTF-8), or what to tell the waiter when no answer was read; `outcome` (when given) what became
  // of the payment. Nothing is sent when the list holds no such order. Locks.
  int PayOrder(const CTableOrder& order, std::int32_t sum, std::string& error, EPayment* outcome = nullptr);
  // Whether the server lists the order (visit, order) among the waiter's open tables, asked with a SYNC that carries
  // no bill: 1 it does, 0 it does not (the order is closed), -1 when its view could not be had or tells
  // nothing (a server that exports bills lists no orders). Locks.
  int IsOrderListed(std::int32_t visit, std::int32_t order);
  // ADDPLS and CLSPLS on the working list's order that `order` is, found as PayOrder finds it. Locks.
  int AddSeat(const CTableOrder& order, std::string_view labelUtf8, std::u16string& error);
  int CloseSeat(const CTableOrder& order, int seat, std::u16string& error);
  // LMNU33: the prices of a price table code, which also replace the session's price lists.
  int RequestPrices(std::string_view priceTableCode, PriceList& dishPrices,
                    PriceList& modifierPrices);
  // HLLST, HLPOS and HLIMG as needed, then the plan cache file. Plans held already (the cache read at start) are
  // compared with the server's list and positions once a run; when they differ, the server's are fetched (pictures
  // only where the cache has none) and wait in TakeRefreshedPlans for the screen that shows them.
  int LoadHallPlans();
  // Puts plans that a synchronisation refreshed in place of the session's; true when it did. For the
  // user-interface thread: the screens hold positions of the plans they show and must let them go first.
  bool TakeRefreshedPlans();
  // Every table position of every plan, in order: its code and its name.
  void ListPlanTables(std::vector<std::u16string>& codes, std::vector<std::u16string>& names) const;

  // ---- Registration and menu download (Registration.cpp) ----
  // Starts the log-in of that code on the registration's thread (CRegistration), which starts a synchronisation
  // when it succeeds.
  void StartRegistrationThread(std::u16string_view waiterCode);
  // Waits until the registration and the synchronisation it may have started have ended.
  void WaitForWorkers();
  // Whether the local menu may be used, after downloading it when it is not fresh; tells nobody (the bill
  // exchange's menu step tells the waiter why it failed). Inside the exchange's hold of the lock.
  EMenuCheck CheckMenu();

  // ---- Server messages (ServerMessages.cpp) ----
  // One MSGS exchange on a connection of its own, outside the session lock, so that a slow answer never holds up
  // the waiter's commands; the messages are queued only while the waiter who asked is still logged in.
  int PollMessages();
  void QueueMessage(const CServerMessage& message);

  // ---- Bill exchange (Sync.cpp, SyncAnswer.cpp) ----
  // Starts a synchronisation on the exchange's worker thread.
  void StartSyncThread(bool afterOrder);
  // The outcome of the last synchronisation (SYNC_RESULT_...).
  std::uint8_t LastSyncResult() const;
  // The table synchronisation (the exchange's Run).
  int SyncTables();
  void BuildSyncPayload(std::string& text, bool changedTablesLines);
  int ParseSyncAnswer(const std::vector<std::string>& records);
  // A command's connection failed: it is let go and the progress dialog closes.
  void OnConnectionLost();
  // Writes what the server has not confirmed of the waiter's work into the device folder (CBillExchange::SaveWork).
  void SaveUnsentWork();
  // A log-off: the waiter's work leaves the session, kept in his file for his next log-in
  // (CBillExchange::PutAwayWork).
  void PutAwayWork();
  // The table synchronisation: its passes, its backup, what a lost pass may have saved and the file that keeps the
  // waiter's unconfirmed work (Sync.h).
  std::unique_ptr<CBillExchange> m_pExchange;
  // The log-in's run and its thread. After the exchange: it goes first, as its run may start the exchange's.
  std::unique_ptr<CRegistration> m_pRegistration;
};

// The one session of the program (an application object, client/screens/App.h); null before start-up and after the end.
extern CWaiterSession* g_pSession;
