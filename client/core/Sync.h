// The table synchronisation: a worker thread that checks the menu, creates the orders of tables opened on the
// handheld, and exchanges the waiter's tables with the order server in two passes (SYNC): the first asks for the
// server's view and merges it with the waiter's unsent changes, the second sends the merged tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/ServerConnection.h"
#include "client/core/TableList.h"
#include "client/core/UnsentWork.h"

class CWaiterSession;

// The worker's run (the thread's body).
void SyncThreadProc(CWaiterSession* session);
// True while a synchronisation worker runs.
bool SyncWorkerRunning();
// Waits until the worker under way has ended.
void WaitSyncThread();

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

// The table synchronisation of one session: the orders of tables opened here, then the two passes. It owns the
// connection of its passes, where it stands (its pass), the backup of the waiter's tables that a failure brings
// back, what a lost second pass may have saved, and the file that keeps all the server has not confirmed of the
// waiter's work (UnsentWork.h) for the waiter's next log-in. Every failure, whatever step it comes from, leaves by
// Fail. Runs inside the worker's hold of the session lock.
class CBillExchange {
 public:
  explicit CBillExchange(CWaiterSession& session);
  CBillExchange(const CBillExchange&) = delete;
  CBillExchange& operator=(const CBillExchange&) = delete;

  // Creates the pending orders and runs both passes; 1 when the working list is the server's view with every
  // change of the waiter's sent.
  int Run();
  ESyncPass Pass() const { return m_Pass; }
  const std::vector<CUnconfirmedLines>& Unconfirmed() const { return m_Unconfirmed; }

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
  // Why an exchange ends before its time.
  enum class EFailure {
    Reported,     // the step that failed has told the waiter already
    NotSent,      // a pass could not be sent
    NoAnswer,     // its answer never came whole (lost, late, cut off)
    ErrorAnswer,  // the answer carries the error bit
    ServerError,  // the server's own text ("ERR:...")
    BadAnswer,    // an answer that is not the server's view, or a table record that reports a problem
    Conflict,     // the server's view conflicts with unsent changes; the waiter has been told which
  };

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
  // The tables as they must come back when the exchange fails: the waiter's list before the first pass, the merged
  // list before the second. Holds them only while m_BackupHoldsWork.
  CTableList m_Backup;
  bool m_BackupHoldsWork = false;
  std::vector<CUnconfirmedLines> m_Unconfirmed;
  // The waiter whose work the session holds; empty before the first log-in (the logged-in waiter's then).
  std::string m_WorkWaiter;
};
