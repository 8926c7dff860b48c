// The table synchronisation: a worker thread that checks the link and the menu, creates the orders of tables opened
// on the handheld, and exchanges the waiter's tables with the order server in two passes (SYNC): the first asks for
// the server's view and merges it with the waiter's unsent changes, the second sends the merged tables.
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
#include "client/core/TableList.h"
#include "client/core/UnsentWork.h"

class CWaiterSession;

// The seat labels a new table is created with: for each guest its label in UTF-8 (the first 10 seats, when not
// empty) or its number from 1, each followed by "|". Separators inside a label are left out.
std::string NewTableSeatLabels(const CTableOrder& table);

// One table an answer lists (its TABL record).
struct TSyncAnswerTable {
  std::int32_t visit = 0;
  std::int32_t order = 0;
  int code = 0;
  std::string name;  // UTF-8, as the server wrote it
};

// The data of one SYNC answer, split into its records (each ended by its carriage return) and checked. Only a good
// answer may be taken as the server's view: it opens with its head record (TIME, the clock, counted 1), every record
// is one an answer has, with its fields and, where counted, "NUML" and its number, table records stand between their
// TABL and EOTB records, and it ends with its end record "$", counted one after the last counted record applied. A
// counted record out of its turn is passed on and left out of the count, as the parser ignores it. Anything else
// (an answer cut short, the request echoed back, a garbled text) is a failed exchange.
struct TSyncAnswerCheck {
  bool good = false;
  std::string fault;                     // what made it faulty, for the log
  std::vector<std::string> records;      // up to the end record
  std::vector<TSyncAnswerTable> tables;  // in the order of the answer
};
TSyncAnswerCheck CheckSyncAnswer(std::string_view data);

// Where a table synchronisation stands.
enum class ESyncPass : std::uint8_t {
  None,    // no exchange under way
  First,   // the first pass (the question, which keeps the backup) has been sent
  Second,  // the second pass (the merged tables' lines) has been sent
};

// The table synchronisation of one session: the link and menu checks, the orders of tables opened here, the two
// passes, the hall plans. It owns its worker thread and its run: where the run stands (its pass), whether it was
// started right after the order dialog, its result, the connection of its passes, the backup of the waiter's tables
// that a failure brings back, what a lost second pass may have saved, and the file that keeps all the server has not
// confirmed of the waiter's work (UnsentWork.h) for the waiter's next log-in. Every failure, whatever step it comes
// from, leaves by Fail, which tells the waiter once, with the reason that is true. The session learns only the
// outcome (CWaiterSession::LastSyncResult).
class CBillExchange {
 public:
  explicit CBillExchange(CWaiterSession& session);
  // Stops a run under way and waits for it.
  ~CBillExchange();
  CBillExchange(const CBillExchange&) = delete;
  CBillExchange& operator=(const CBillExchange&) = delete;

  // Starts a run on the exchange's worker thread, once a run under way has ended. `afterOrder`: the order dialog
  // has just closed (the waiter's pre-check marks are kept).
  void Start(bool afterOrder);
  // Waits until the run under way has ended (at once on the worker thread itself).
  void Wait();
  // True while a run is under way.
  bool Running() const { return m_Running.load(); }
  // Asks a run under way to stop at its next step (its tables come back as they were) and waits for it.
  void Stop();

  // The menu check of a run: 1 when the menu may be used (fresh, or downloaded), 0 after Fail.
  int CheckMenu();
  // The table steps of a run: creates the pending orders and runs both passes; 1 when the working list is the
  // server's view with every change of the waiter's sent. Runs inside the holder's hold of the session lock.
  int Run();
  ESyncPass Pass() const { return m_Pass; }
  const std::vector<CUnconfirmedLines>& Unconfirmed() const { return m_Unconfirmed; }
  // The result of the last run (SYNC_RESULT_..., WaiterSession.h).
  std::uint8_t Result() const { return m_Result.load(); }
  // The server refused an order change for a quantity limit: the main screen opens the table again.
  void NoteQuantityLimit();

  // A waiter has logged in. The work of another waiter leaves the session (it stays in that waiter's file); the
  // waiter's own work that the session does not hold (after a restart) comes back from the waiter's file, to be
  // checked against the server's view by the next exchange.
  void TakeWaiter(const std::string& waiter);
  // Writes what the server has not confirmed of the waiter's work into the waiter's file (or removes the file when
  // nothing is unconfirmed). Every step that changes that work calls it.
  void SaveWork();
  // The waiter logs off: his work goes into his file and leaves the session, which holds no waiter's work until the
  // next log-in takes his (or another waiter's) back from the file.
  void PutAwayWork();

 private:
  // Why a run ends before its time.
  enum class EFailure {
    Stopped,      // asked to stop (the program ends): nobody is told
    LinkDown,     // the link monitor reports the server unreachable
    MenuFailed,   // the menu check failed; the text says why
    Reported,     // the step that failed has told the waiter already
    NotSent,      // a pass could not be sent
    NoAnswer,     // its answer never came whole (lost, late, cut off)
    ErrorAnswer,  // the answer carries the error bit
    ServerError,  // the server's own text ("ERR:...")
    BadAnswer,    // an answer that is not the server's view, or a table record that reports a problem
    Conflict,     // the server's view conflicts with unsent changes; the waiter has been told which
  };

  // The worker thread's body: the whole run, its outcome left in m_Result.
  void RunWorker();
  int CreatePendingOrders();
  int SendPass(ESyncPass pass);
  // Receives and checks the answer of the pass under way; false after Fail.
  bool ReceiveAnswer(std::vector<std::string>& records);
  int ApplyFirstAnswer();
  int ApplySecondAnswer();
  bool ResolvePrecheckConflicts();
  bool MergeServerView();
  void TakeHeldLines(CTableOrder& table, const CTableOrder& server);
  void RememberSentLines();
  void EndConnection();
  int Fail(EFailure why, std::u16string_view text = {});

  CWaiterSession& m_Session;
  std::optional<CServerConnection> m_Connection;
  ESyncPass m_Pass = ESyncPass::None;
  bool m_AfterOrder = false;
  std::atomic<std::uint8_t> m_Result{0};
  // The tables as they must come back when the exchange fails: the waiter's list before the first pass, the merged
  // list before the second. Holds them only while m_BackupHoldsWork.
  CTableList m_Backup;
  bool m_BackupHoldsWork = false;
  std::vector<CUnconfirmedLines> m_Unconfirmed;
  // The waiter whose work the session holds; empty before the first log-in (the logged-in waiter's then).
  std::string m_WorkWaiter;

  // The worker thread; m_WorkerLock serialises starting and joining it.
  std::mutex m_WorkerLock;
  std::thread m_Worker;
  std::atomic<bool> m_Running{false};
  std::atomic<bool> m_StopAsked{false};
};
