// The table synchronisation: a worker thread that checks the menu, creates the orders of tables opened on the
// handheld, and exchanges the waiter's tables with the order server in two passes (SYNC): the first asks for the
// server's view and merges it with the waiter's unsent changes, the second sends the merged tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CWaiterSession;
class CTableOrder;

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
