// The table synchronisation: a worker thread that checks the menu, creates the orders of tables opened on the
// handheld, and exchanges the waiter's tables with the order server in two passes (SYNC): the first asks for the
// server's view and merges it with the waiter's unsent changes, the second sends the merged tables.
#pragma once

#include <cstdint>
#include <string>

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
