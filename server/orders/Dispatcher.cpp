// The handheld command table and the guarded call of its handlers.
#include "server/orders/Dispatcher.h"

#include <exception>
#include <stdexcept>

#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

namespace {

// Longest failure line written to the log; a longer line, context text included, is cut to this
// many bytes.
constexpr std::size_t kMaxExceptionLine = 255;

// One handheld command: the log flag and texts used around its call, and the handler plugged in by
// RegisterHandler. Every row starts with an empty handler.
struct TCommandRow {
  const char* command;
  // Member of TLOG read from g_LOG at each dispatch, so a change of the log settings counts from
  // the next command on.
  bool TLOG::*logFlag;
  const char* logText;  // written before the call when the flag is set; null: "Command " + the command
  // Prefix of the log line written when the handler raises. closingText follows "Socket N" on a
  // second line, written only when bSendRecv is set.
  const char* errorContext;
  const char* closingText;
  TCommandHandler handler;
};

// In the order in which commands are compared. END is not here: the session ends on it before dispatching.
TCommandRow g_commands[] = {
    {"LMNU32", &TLOG::bMenuQuery, "Command LMNU32", "LoadMenu: ", " closed ( CreateMenuInfo32 Exception ).", {}},
    {"LMN325", &TLOG::bMenuQuery, "Command LMNU32", "LoadMenu: ", " closed ( CreateMenuInfo32 Exception ).", {}},
    {"LMNU33", &TLOG::bMenuQuery, "Command LMNU33", "LoadPrices: ", " closed ( CreateMenuInfo32 Exception ).", {}},
    {"LMNUBG", &TLOG::bMenuQuery, "Command LMNUBG", "LoadPrices: ", " closed ( CreateMenuInfo32 Exception ).", {}},
    {"SYNC", &TLOG::bTableCheck, "Command SYNC", "SynchroTables: ", " closed ( SynchroTables Exception ) .", {}},
    {"SYNCDR", &TLOG::bTableCheck, "Command SYNCDR", "SynchroDraftTables: ",
     " closed ( SynchroDraftTables Exception ) .", {}},
    {"REGIS", &TLOG::bPersQuery, "Command REGIS", "Registrize: ", " closed ( Registrize Exception ).", {}},
    {"REGISM", &TLOG::bPersQuery, "Command REGIS", "Registrize: ", " closed ( Registrize Exception ).", {}},
    {"REGISE", &TLOG::bPersQuery, "Command REGIS", "Registrize: ", " closed ( Registrize Exception ).", {}},
    {"HLLST", &TLOG::bPersQuery, "Command HLLST", "Hall List: ", " closed ( Hall List ).", {}},
    {"HLIMG", &TLOG::bPersQuery, nullptr, "Hall Image: ", " closed ( Hall Image ).", {}},
    {"HLIMGJ", &TLOG::bPersQuery, nullptr, "Hall Image: ", " closed ( Hall Image ).", {}},
    {"HLPOS", &TLOG::bPersQuery, "Command HLPOS", "Hall Pos List: ", " closed ( Hall Pos List ).", {}},
    {"NEWORD", &TLOG::bPersQuery, nullptr, "Create order: ", " closed ( Create order ).", {}},
    {"NWORD", &TLOG::bPersQuery, nullptr, "Create order: ", " closed ( Create order ).", {}},
    {"NORDWP", &TLOG::bPersQuery, "Command NORDWP", "Create order: ", " closed ( Create order ).", {}},
    {"OPENO", &TLOG::bPersQuery, "Command OPENO", "Open order: ", " closed ( Open order ).", {}},
    {"PAYORD", &TLOG::bPersQuery, "Command PAYORD", "Pay order: ", " closed ( Pay order ).", {}},
    // The course change is logged under the payment's name; log readers know it that way.
    {"DFT2AC", &TLOG::bPersQuery, "Command PAYORD", "Change Order Cources: ", " closed ( Change Order Cources ).",
     {}},
    {"MSGS", &TLOG::bPersQuery, "Command MSGS", "Load Waiter Messages: ", " closed ( Load Waiter Messages ).", {}},
    {"MSGSND", &TLOG::bPersQuery, "Command MSGSND", "Load Messages sound file: ",
     " closed ( Load Messages sound file ).", {}},
    {"CLSPLS", &TLOG::bPersQuery, "Command CLSPLS", "Close seat: ", " closed ( Close seat ).", {}},
    {"ADDPLS", &TLOG::bPersQuery, "Command ADDPLS", "Add seat: ", " closed ( Close seat ).", {}},
    {"DELDSH", &TLOG::bPersQuery, "Command DELDSH", "Del dish: ", " closed ( Delete dish ).", {}},
    {"DSHST", &TLOG::bPersQuery, "Command DSHST", "Edit dish: ", " closed ( Edit dish seat ).", {}},
    {"DSHTR", &TLOG::bPersQuery, "Command DSHTR", "Move dish: ", " closed ( dish move ).", {}},
    {"CLSEV", &TLOG::bPersQuery, "Command CLSEV", "Close empty visit: ", " closed ( Close empty visit ).", {}},
    {"RIGHTS", &TLOG::bPersQuery, "Command RIGHTS", "User rights: ", " User rights.", {}},
    {"CARD", &TLOG::bCardInfo, "Command CARD", "Error on GetCardData: ", " closed ( CARD ).", {}},
};

// Linear search in table order with an exact, case-sensitive match, so "REGISM" finds its own row
// and never the row of "REGIS".
TCommandRow* FindRow(std::string_view command) {
  for (TCommandRow& row : g_commands)
    if (command == row.command) return &row;
  return nullptr;
}

// For example, errorContext "Hall List: " with a 300-byte message gives a 255-byte line, and the
// end of the message is dropped.
void LogHandlerFailure(const TCommandRow& row, const TSessionRequest& request, const std::string& message) {
  std::string line = row.errorContext + message;
  if (line.size() > kMaxExceptionLine) line.resize(kMaxExceptionLine);
  SaveMessage(line);
  if (g_LOG.bSendRecv) SaveMessage("Socket " + std::to_string(request.Socket()) + row.closingText);
}

}  // namespace

// Only a command already in the table can get a handler, and a second registration replaces the
// first. An unknown command raises std::invalid_argument and leaves the table unchanged.
void RegisterHandler(std::string_view command, TCommandHandler handler) {
  TCommandRow* row = FindRow(command);
  if (!row) throw std::invalid_argument("no handheld command " + std::string(command) + " in the command table");
  row->handler = std::move(handler);
}

// False both for a command not in the table and for one whose handler is not registered yet.
bool HasHandler(std::string_view command) {
  const TCommandRow* row = FindRow(command);
  return row && row->handler;
}

// Keeps the rows and only empties their handlers, so every command is echoed until RegisterHandler
// runs again.
void ResetHandlers() {
  for (auto& row : g_commands) row.handler = nullptr;
}

// The work is moved out and the member cleared before the call, so it runs at most once per
// setting. Its exceptions are logged and never passed on, since the answer has already gone.
void TSessionRequest::ReplySent() {
  if (!m_afterReplySent) return;
  std::function<void()> work = std::move(m_afterReplySent);
  m_afterReplySent = nullptr;
  try {
    work();
  } catch (const std::exception& e) {
    SaveMessage("Command " + m_command + ", after the answer was sent: " + e.what());
  } catch (...) {
    SaveMessage("Command " + m_command + ", after the answer was sent: unknown exception");
  }
}

// A command not in the table and one without a handler both give Echoed. A handler that returns
// gives Replied, and one that raises gives Failed once its failure is logged.
TDispatchResult Dispatch(TSessionRequest& request) {
  TCommandRow* row = FindRow(request.Command());
  if (!row) return TDispatchResult::Echoed;
  // The log line comes before the handler check, so a known command is logged even when it is only
  // echoed.
  if (g_LOG.*(row->logFlag))
    SaveMessage(row->logText ? std::string(row->logText) : "Command " + request.Command());
  if (!row->handler) return TDispatchResult::Echoed;
  try {
    row->handler(request);
    return TDispatchResult::Replied;
  } catch (const std::exception& e) {
    LogHandlerFailure(*row, request, e.what());
  } catch (...) {
    LogHandlerFailure(*row, request, "unknown exception");
  }
  return TDispatchResult::Failed;
}
