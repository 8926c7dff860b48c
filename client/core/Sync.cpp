// The synchronisation worker and its two passes: payload, merge and conflict rules.
#include "client/core/Sync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "client/core/ClientSettings.h"
#include "client/core/Commands.h"
#include "client/core/LinkMonitor.h"
#include "client/core/LocalFiles.h"
#include "client/core/Log.h"
#include "client/core/Registration.h"
#include "client/core/ServerConnection.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "common/TableName.h"
#include "platform/os/WideFormat.h"

namespace {

constexpr int MSG_START_TRANSMISSION = 20;
constexpr int MSG_WAIT_ANSWER = 21;
constexpr int MSG_CONNECTION_ERROR = 22;
constexpr int MSG_TRANSMISSION_ERROR = 23;
constexpr int MSG_SYNC_FINISHED = 34;
constexpr int MSG_ORDER_LOST = 39;
constexpr int MSG_PRECHECK_CONFLICT = 74;
constexpr std::size_t kNameBytes = tablename::kBytes;
constexpr std::size_t kModifierNameBytes = 160;
constexpr std::size_t kErrorTextMax = 255;
constexpr std::size_t kNewTableNameMax = 10;
constexpr int kSeatLabelSlots = 10;

std::mutex g_workerLock;
std::thread g_worker;
std::atomic<bool> g_workerRunning{false};

std::u16string Wide(std::string_view utf8) { return Utf8ToWideString(utf8); }

// UTF-8 of a wide text cut to at most `bytes` bytes, never inside a character.
std::string Utf8Cut(std::u16string_view text, std::size_t bytes) {
  std::string out;
  for (char16_t c : text) {
    std::string one = WideToUtf8String(std::u16string_view(&c, 1));
    if (out.size() + one.size() > bytes) break;
    out += one;
  }
  return out;
}

// A free-text name as the payload carries it: its line feeds and carriage returns would end fields and records.
std::string PayloadText(std::u16string_view text, std::size_t bytes) {
  std::u16string clean(text);
  for (char16_t& c : clean)
    if (c == u'\n' || c == u'\r') c = u' ';
  return Utf8Cut(clean, bytes);
}

// The 8-bit name of a table as messages show it (%hs), at most `chars` characters.
std::string NarrowName(const CTableOrder& table, std::size_t chars) {
  return WideToUtf8String(table.Name().substr(0, chars));
}

CTableOrder* FindOccupied(CTableList& list, std::u16string_view name) {
  for (int i = 0; i < list.Size(); ++i) {
    CTableOrder* t = list.At(i);
    if (t && t->state != 0 && t->Name() == name) return t;
  }
  return nullptr;
}

// A line that opens a course session's dish: a dish or combo of its own, not a modifier, divider or component.
bool OpensDish(const COrderItem& line) { return line.TakesSeat() && line.owner == 0; }

// How many of the lines a pass sent after `stored` the server holds, judged by its lines after the same count: they
// match dish by dish in order. The server saves a course session whole or not at all, so the held part ends before
// the first dish it lacks, and before the course dividers that opened that dish's session. A dish of no quantity
// may be left out of the server's list.
std::size_t HeldLines(const std::vector<COrderItem>& sent, const CTableOrder& server, int stored) {
  if (stored < 0 || server.LineCount() <= stored) return 0;
  std::vector<std::int32_t> listed;
  for (int n = stored; n < server.LineCount(); ++n)
    if (const COrderItem& line = server.lines[static_cast<std::size_t>(n)]; OpensDish(line)) listed.push_back(line.menuId);
  std::size_t next = 0;  // the next dish of the server's list to match
  bool anyDish = false;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (!OpensDish(sent[i])) continue;
    anyDish = true;
    if (next < listed.size() && listed[next] == sent[i].menuId) {
      ++next;
      continue;
    }
    if (sent[i].quantity == 0) continue;
    std::size_t held = i;
    while (held > 0 && sent[held - 1].IsSeparator()) --held;
    return next == 0 ? 0 : held;
  }
  if (!anyDish)
    return static_cast<std::size_t>(server.LineCount() - stored) >= sent.size() ? sent.size() : 0;
  return next == 0 ? 0 : sent.size();
}

// After the second pass of an export-mode exchange: the lines sent are the server's now.
void MarkSentForExport(CTableList& tables) {
  for (int i = 0; i < tables.Size(); ++i) {
    CTableOrder* t = tables.At(i);
    if (!t || t->state != 1) continue;
    for (COrderItem& line : t->lines) line.sent = 1;
    t->storedLines = t->LineCount();
  }
}

// A free slot followed by an occupied one is removed (the list keeps its fifteen slots), until none is.
void CompactSlots(CTableList& tables) {
  // Each removal moves an occupied slot up by one: the loop ends after at most Size() squared steps.
  for (int i = 0, steps = tables.Size() * tables.Size(); i + 1 < tables.Size() && steps > 0; --steps) {
    CTableOrder* t = tables.At(i);
    CTableOrder* next = tables.At(i + 1);
    if ((!t || t->state == 0) && next && next->state != 0 && tables.RemoveAt(i)) {
      i = 0;
    } else {
      ++i;
    }
  }
}

void AppendLine(std::string& text, const COrderItem& line, int number, std::int32_t quantity) {
  const char* kind = line.combo ? "c" : line.kind == kItemModifier ? "m" : line.kind == kItemSeparator ? "l" : "d";
  // Each field on a line of its own; a modifier adds its name and an empty field.
  const auto field = [&text](std::string_view value) {
    text += value;
    text += '\n';
  };
  field(std::to_string(number));
  field(kind);
  field(std::to_string(line.menuId));
  field(line.sent ? "1" : "0");
  field(std::to_string(quantity));
  field(std::to_string(line.owner));
  field(std::to_string(line.price));
  field(std::to_string(line.seat));
  field(std::to_string(line.courseSession));
  if (line.kind == kItemModifier) {
    field(line.nameGiven ? PayloadText(WideView(line.name), kModifierNameBytes) : std::string());
    field({});
  }
  text += "NONE\n\r";
}

}  // namespace

// ---- the worker ----

void SyncThreadProc(CWaiterSession* session) {
  CWaiterSession& s = *session;
  // The progress dialog closes when the worker is done with the tables, not before.
  TStatusCloseAtEnd closeAtEnd;
  s.m_bErrorShown = 0;
  s.m_LastSyncResult = SYNC_RESULT_OK;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!IsServerReachable()) {
    StatusShowError(GetString(MSG_CONNECTION_ERROR));
    StatusClose(0);
    s.m_StatusText.clear();
    s.m_LastSyncResult = SYNC_RESULT_LINK_DOWN;
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(s.m_Lock);
  s.m_bAbort = 0;
  s.m_pConnection.reset();
  if (s.CheckMenu() && s.SyncTables()) {
    for (int i = 0; i < s.m_pTables->Size(); ++i)
      if (CTableOrder* t = s.m_pTables->At(i)) t->stampValid = 0;
    s.m_StatusText.clear();
    if (g_Settings.PlanLayout().Use) {
      s.LoadHallPlans();
      s.m_pConnection.reset();
    }
    StatusClose(0);
  }
}

bool SyncWorkerRunning() { return g_workerRunning.load(); }

void WaitSyncThread() {
  std::thread worker;
  {
    std::lock_guard<std::mutex> hold(g_workerLock);
    worker = std::move(g_worker);
  }
  if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  else if (worker.joinable()) worker.detach();
}

void CWaiterSession::StartSyncThread(bool afterOrder) {
  WaitSyncThread();
  m_bSyncAfterRegistration = 0;
  m_bAfterOrder = afterOrder;
  std::lock_guard<std::mutex> hold(g_workerLock);
  g_workerRunning = true;
  g_worker = std::thread([this] {
    // Closed after the worker counts as ended, so a dialog that waits for the worker never waits in vain.
    TStatusCloseAtEnd closeAtEnd;
    SyncThreadProc(this);
    g_workerRunning = false;
  });
}

std::string NewTableSeatLabels(const CTableOrder& table) {
  std::string labels;
  for (int seat = 0; seat < table.guests; ++seat) {
    std::u16string_view label;
    if (seat < kSeatLabelSlots) label = WideView(table.seatLabels[seat]);
    labels += label.empty() ? std::to_string(seat + 1) : WithoutRequestSeparators(WideToUtf8String(label));
    labels += "|";
  }
  return labels;
}

int CWaiterSession::SyncTables() { return m_pExchange->Run(); }

// ---- the exchange ----

CBillExchange::CBillExchange(CWaiterSession& session) : m_Session(session) {}

int CBillExchange::Run() {
  CWaiterSession& s = m_Session;
  if (!CreatePendingOrders()) return 0;
  // A conflict found by another step stops the exchange at its next check.
  if (s.m_bAbort) return Fail(EFailure::Reported);
  if (!SendPass(ESyncPass::First) || !ApplyFirstAnswer()) return 0;
  if (s.m_bAbort) return Fail(EFailure::Reported);
  if (!SendPass(ESyncPass::Second)) return 0;
  StatusSetLine(GetString(MSG_SYNC_FINISHED));
  if (!ApplySecondAnswer()) return 0;
  StatusSetLine(GetString(MSG_SYNC_FINISHED));
  if (s.m_bAbort) return Fail(EFailure::Reported);
  m_Backup.Clear();
  m_BackupHoldsWork = false;
  for (int i = 0; i < s.m_pTables->Size(); ++i) {
    CTableOrder* t = s.m_pTables->At(i);
    if (!t) continue;
    t->changedSinceSync = 0;
    if (t->state == 1) t->state = 2;
    t->syncedLines = t->LineCount();
  }
  return 1;
}

int CBillExchange::CreatePendingOrders() {
  CWaiterSession& s = m_Session;
  if (g_Settings.MMPRCS.TC.empty()) return 1;
  for (int i = 0; i < s.m_pTables->Size(); ++i) {
    CTableOrder* t = s.m_pTables->At(i);
    if (!t || !t->localNew) continue;
    if (t->lines.empty() || t->Name().empty()) {
      t->Reset();
      t->localNew = 0;
      continue;
    }
    std::int32_t visit = 0, order = 0;
    std::string name, error;
    std::string table = WithoutRequestSeparators(WideToUtf8String(t->Name().substr(0, kNewTableNameMax)));
    if (!s.SendNewTableOrder(table, t->guests, NewTableSeatLabels(*t), visit, order, name, error)) {
      // An empty text: the command has told the waiter why already.
      if (error.empty()) return Fail(EFailure::Reported);
      return Fail(EFailure::ServerError, Wide(error).substr(0, kErrorTextMax));
    }
    t->visitId = visit;
    t->orderId = order;
    std::u16string newName = Wide(name);
    if (tablename::Fits(newName)) t->SetName(newName);
    t->localNew = 0;
  }
  return 1;
}

int CBillExchange::SendPass(ESyncPass pass) {
  CWaiterSession& s = m_Session;
  m_Connection.emplace();
  m_Pass = pass;
  if (pass == ESyncPass::First) {
    m_Backup.Assign(*s.m_pTables);
    m_BackupHoldsWork = true;
    s.m_pTables->ResetAll();
  }
  std::string payload;
  s.BuildSyncPayload(payload, pass == ESyncPass::Second);
  StatusSetLine(GetString(MSG_START_TRANSMISSION));
  if (!m_Connection->Request(MakeRequestPacket("SYNC", payload, s.m_WaiterCode))) return Fail(EFailure::NotSent);
  StatusSetLine(GetString(MSG_WAIT_ANSWER));
  s.m_LastRequestTime = os::Now();
  s.m_bWaiting = 1;
  if (pass == ESyncPass::Second) RememberSentLines();
  return 1;
}

void CWaiterSession::BuildSyncPayload(std::string& text, bool changedTablesLines) {
  for (int i = 0; i < m_pTables->Size(); ++i) {
    CTableOrder* t = m_pTables->At(i);
    if (!t || t->state == 0) continue;
    const bool billRequest = t->billRequested != 0;
    text += "TAKE CHECK\n" + m_WaiterCode + "\n" + Utf8Cut(t->Name(), kNameBytes) + "\n" + std::to_string(t->visitId) +
            "\n" + std::to_string(t->orderId) + "\n" + std::to_string(t->guests) + "\n" +
            std::to_string(t->storedLines) + "\n" + std::string(t->lastUpdate, strnlen(t->lastUpdate, 12)) + "\n" +
            (billRequest ? "0" : t->state == 2 ? "$" : "0") + "\n0\n0\n" + (billRequest ? "1" : "0") + "\n\r";
    if (billRequest && t->changedSinceSync) t->changedSinceSync = 0;
    if (!billRequest && !(changedTablesLines && t->state != 2)) continue;
    std::int32_t comboId = 0, comboQuantity = 0;
    for (int n = 0; n < t->LineCount(); ++n) {
      const COrderItem& line = t->lines[static_cast<std::size_t>(n)];
      std::int32_t quantity = line.quantity;
      if (line.combo) {
        comboId = line.menuId;
        comboQuantity = line.quantity;
      } else if (comboId && line.owner == comboId) {
        // A component goes with its combo's quantity until it has been sent.
        if (!line.sent) quantity = comboQuantity;
      } else {
        comboId = 0;
      }
      AppendLine(text, line, n + 1, quantity);
    }
    text += "$\n\r";
  }
}

bool CBillExchange::ReceiveAnswer(std::vector<std::string>& records) {
  CWaiterSession& s = m_Session;
  s.m_bWaiting = 0;
  if (!m_Connection || !m_Connection->Receive()) return Fail(EFailure::NoAnswer);
  if (m_Connection->IsErrorAnswer()) return Fail(EFailure::ErrorAnswer);
  std::string_view data(m_Connection->AnswerData(), m_Connection->AnswerDataLength());
  // Only an answer that begins with "ERR:" is the server's error: a dish may well hold those letters.
  if (data.substr(0, 4) == "ERR:")
    return Fail(EFailure::ServerError, Wide(data.substr(0, data.find('\0'))).substr(0, kErrorTextMax));
  TSyncAnswerCheck answer = CheckSyncAnswer(data);
  if (!answer.good) {
    // Cut short, echoed or garbled: nothing of it is the server's view.
    LogMessage("SYNC answer refused: " + answer.fault, LOG_CONNECTION);
    return Fail(EFailure::BadAnswer, GetString(MSG_TRANSMISSION_ERROR));
  }
  records = std::move(answer.records);
  return true;
}

int CBillExchange::ApplyFirstAnswer() {
  CWaiterSession& s = m_Session;
  std::vector<std::string> records;
  if (!ReceiveAnswer(records)) return 0;
  if (!s.ParseSyncAnswer(records)) return Fail(EFailure::BadAnswer, GetString(MSG_TRANSMISSION_ERROR));
  EndConnection();
  if (ResolvePrecheckConflicts()) return Fail(EFailure::Conflict);
  if (!MergeServerView()) return Fail(EFailure::Conflict);
  return 1;
}

int CBillExchange::ApplySecondAnswer() {
  CWaiterSession& s = m_Session;
  std::vector<std::string> records;
  if (!ReceiveAnswer(records)) return 0;
  // In export mode the second answer lists nothing; the tables that were sent stay as they are.
  const bool exportPass = g_bExportMode != 0;
  if (!exportPass) {
    s.m_pTables->Clear();
    s.m_pTables->ResetAll();
  }
  if (!s.ParseSyncAnswer(records)) return Fail(EFailure::BadAnswer, GetString(MSG_TRANSMISSION_ERROR));
  EndConnection();
  if (exportPass) MarkSentForExport(*s.m_pTables);
  if (g_bDynamicTableList) CompactSlots(*s.m_pTables);
  m_Pass = ESyncPass::None;
  // The server's answer lists what it holds now: nothing this pass sent is in doubt any more.
  m_Unconfirmed.clear();
  return 1;
}

// The waiter's tables that the server shows with a pre-check while they hold unsent changes: their new lines are
// dropped and the waiter is told, table by table. True when there was one.
bool CBillExchange::ResolvePrecheckConflicts() {
  CWaiterSession& s = m_Session;
  bool found = false;
  for (int i = 0; i < m_Backup.Size(); ++i) {
    CTableOrder* t = m_Backup.At(i);
    if (!t || t->state == 0 || !t->changedSinceSync) continue;
    CTableOrder* w = FindOccupied(*s.m_pTables, t->Name());
    if (!w || !w->preCheck) continue;
    found = true;
    if (t->storedLines >= 0 && t->storedLines < t->LineCount()) t->lines.resize(static_cast<std::size_t>(t->storedLines));
    t->RecalcSums();
    t->state = 2;
    t->changedSinceSync = 0;
    // Whatever the waiter is doing, the lines he loses are named to him.
    StatusShowError(os::WFormat(GetString(MSG_PRECHECK_CONFLICT), NarrowName(*t, 9)));
  }
  return found;
}

// A table whose lines went out in a pass that was never answered: the lines the server's view shows it holds
// are taken as the server lists them, with its stored count, and only the waiter's other lines stay to be sent.
void CBillExchange::TakeHeldLines(CTableOrder& t, const CTableOrder& w) {
  auto record = std::find_if(m_Unconfirmed.begin(), m_Unconfirmed.end(),
                             [&](const auto& r) { return r.visit == t.visitId && r.order == t.orderId; });
  if (record == m_Unconfirmed.end()) return;
  const std::size_t held = HeldLines(record->lines, w, record->storedLines);
  if (held == 0) return;
  const std::size_t from = static_cast<std::size_t>(std::clamp(record->storedLines, 0, t.LineCount()));
  std::vector<COrderItem> rest(t.lines.begin() + static_cast<std::ptrdiff_t>(from), t.lines.end());
  for (std::size_t i = 0; i < held; ++i) {
    const COrderItem& sent = record->lines[i];
    auto same = std::find_if(rest.begin(), rest.end(), [&](const COrderItem& l) {
      return !l.sent && l.menuId == sent.menuId && l.kind == sent.kind && l.quantity == sent.quantity;
    });
    if (same != rest.end()) rest.erase(same);
  }
  t.lines = w.lines;
  t.lines.insert(t.lines.end(), rest.begin(), rest.end());
  t.storedLines = w.storedLines;
  std::memcpy(t.lastUpdate, w.lastUpdate, sizeof t.lastUpdate);
  if (rest.empty()) {
    t.state = 2;
    t.changedSinceSync = 0;
  }
  t.currentLine = -1;
  t.RecalcSums();
  m_Unconfirmed.erase(record);
}

// What a second pass sends as new lines, kept until its answer shows what the server holds.
void CBillExchange::RememberSentLines() {
  if (g_bExportMode) return;
  CTableList& tables = *m_Session.m_pTables;
  for (int i = 0; i < tables.Size(); ++i) {
    const CTableOrder* t = tables.At(i);
    if (!t || t->state != 1 || (t->visitId == 0 && t->orderId == 0)) continue;
    const int from = std::clamp(t->storedLines, 0, t->LineCount());
    if (from == t->LineCount()) continue;
    CUnconfirmedLines record;
    record.visit = t->visitId;
    record.order = t->orderId;
    record.storedLines = t->storedLines;
    record.lines.assign(t->lines.begin() + from, t->lines.end());
    m_Unconfirmed.push_back(std::move(record));
  }
}

// The first pass's merge of the server's view (the working list) into the waiter's tables (the backup). False when
// a changed table was closed on the server (the waiter is told). On success the merged list is the working list,
// and the backup keeps it until the second pass has been answered.
bool CBillExchange::MergeServerView() {
  CWaiterSession& s = m_Session;
  int lost = 0;
  for (int i = 0; i < m_Backup.Size(); ++i) {
    CTableOrder* t = m_Backup.At(i);
    if (!t || t->state == 0 || t->Name().empty()) continue;
    CTableOrder* w = FindOccupied(*s.m_pTables, t->Name());
    if (w) {
      TakeHeldLines(*t, *w);
      if (t->state == 2 && !t->Equals(*w)) t->Assign(*w);
      continue;
    }
    // In export mode the server keeps no orders: a table it does not list is not closed, and its bill travels.
    if (t->localNew || g_bExportMode) continue;
    if (t->state == 1) ++lost;
    t->Reset();
  }
  // What this answer could tell of lines a lost pass sent has been learned; the tables carry it from here.
  m_Unconfirmed.clear();
  if (lost) {
    StatusShowError(GetString(MSG_ORDER_LOST));
    return false;
  }
  if (!s.m_bAfterOrder) {
    for (int i = 0; i < m_Backup.Size(); ++i) {
      CTableOrder* t = m_Backup.At(i);
      if (!t || t->state == 0) continue;
      CTableOrder* w = FindOccupied(*s.m_pTables, t->Name());
      if (!w || (t->preCheck != 0) == (w->preCheck != 0)) continue;
      t->preCheck = w->preCheck;
      if (!w->preCheck) t->billRequested = 0;
    }
  }
  s.m_pTables->Assign(m_Backup);
  return true;
}

void CBillExchange::EndConnection() {
  if (m_Connection) m_Connection->SendEndAndClose();
  m_Connection.reset();
}

// The one way out of a failed exchange: the connection ended, the waiter's tables back as they were before the
// pass that failed (nothing the waiter changed is lost), the waiter told once, the progress dialog closed.
int CBillExchange::Fail(EFailure why, std::u16string_view text) {
  CWaiterSession& s = m_Session;
  // An answer that arrived is ended with END; a connection that failed is only let go.
  const bool answered = why == EFailure::ServerError || why == EFailure::BadAnswer || why == EFailure::Conflict;
  if (answered && m_Connection && m_Connection->StoredAnswer()) {
    EndConnection();
  } else {
    m_Connection.reset();
  }
  m_Pass = ESyncPass::None;
  s.m_bWaiting = 0;
  if (m_BackupHoldsWork) {
    s.m_pTables->Assign(m_Backup);
    m_Backup.Clear();
    m_BackupHoldsWork = false;
  }
  switch (why) {
    case EFailure::ErrorAnswer:
      s.SaveTablesFile();
      StatusShowError(GetString(MSG_CONNECTION_ERROR));
      break;
    case EFailure::ServerError:
    case EFailure::BadAnswer:
      s.m_bErrorShown = 1;
      StatusShowError(text);
      break;
    case EFailure::Conflict:
      s.m_bAbort = 1;
      s.m_bErrorShown = 1;
      break;
    default:
      break;
  }
  if (!s.m_bErrorShown) StatusShowError(GetString(MSG_NOT_SENT));
  StatusClose(0);
  s.m_StatusText.clear();
  if (s.m_LastSyncResult != SYNC_RESULT_OK) s.m_LastSyncResult = SYNC_RESULT_TABLES_FAILED_AGAIN;
  return 0;
}
