// The synchronisation worker and its two passes: payload, merge and conflict rules.
#include "client/core/Sync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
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
#include "client/core/TextFile.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "common/SavedLinesMark.h"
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
constexpr int kSeatLabelSlots = 10;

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

// A line that opens a course session's dish: a dish or combo of its own, not a modifier, divider or component.
bool OpensDish(const COrderItem& line) { return line.TakesSeat() && line.owner == 0; }

// One dish of an order's lines: its line and the lines that belong to it (modifiers, a combo's components and
// their modifiers), compared whole when a lost pass's lines are looked for in the server's view.
struct TDishUnit {
  std::size_t first = 0, end = 0;  // its lines, `end` exclusive
  std::int32_t menuId = 0, quantity = 0, seat = 0;
  bool combo = false;
  std::int32_t course = -1;          // the code of the course it was entered under; -1 not known
  std::vector<std::int32_t> parts;   // the items of its own lines, in order
};

// The dish units of `lines` from `from` on; separators end a unit and, for lines a pass sent, give the course of
// the dishes after them (`courseOf` turns a separator's course into the code the server lists).
std::vector<TDishUnit> DishUnits(const std::vector<COrderItem>& lines, std::size_t from, bool sent,
                                 const std::function<std::int32_t(std::int32_t)>& courseOf) {
  std::vector<TDishUnit> units;
  std::int32_t course = -1;
  for (std::size_t i = from; i < lines.size(); ++i) {
    const COrderItem& line = lines[i];
    if (line.IsSeparator()) {
      course = sent ? courseOf(line.menuId) : -1;
      if (!units.empty() && units.back().end == 0) units.back().end = i;
      continue;
    }
    if (OpensDish(line)) {
      if (!units.empty() && units.back().end == 0) units.back().end = i;
      TDishUnit unit;
      unit.first = i;
      unit.menuId = line.menuId;
      unit.quantity = line.quantity;
      unit.seat = line.seat;
      unit.combo = line.combo != 0 || line.kind == kItemServerCombo;
      unit.course = sent ? course : line.courseCode;
      units.push_back(unit);
    } else if (!units.empty() && units.back().end == 0) {
      units.back().parts.push_back(line.menuId);
    }
  }
  if (!units.empty() && units.back().end == 0) units.back().end = lines.size();
  return units;
}

// Whether the server's dish `listed` is the dish a pass sent: the same item and kind, quantity, seat (where the
// order has seats), course (where the pass knows it) and the same modifiers and components in order.
bool SameDish(const TDishUnit& sent, const TDishUnit& listed, bool seats) {
  return sent.menuId == listed.menuId && sent.combo == listed.combo && sent.quantity == listed.quantity &&
         (!seats || sent.seat == listed.seat) && (sent.course < 0 || sent.course == listed.course) &&
         sent.parts == listed.parts;
}

// What the server's view shows of a pass that was never answered.
struct THeld {
  std::size_t lines = 0;               // how many of the pass's lines it holds, from the first
  std::vector<std::size_t> dishes;     // the first line of each dish taken as saved
};

// How many of the lines a pass sent after `stored` the server holds, judged by its lines after the same count:
// each dish is looked for whole (see SameDish), in order, lines from elsewhere standing between them. The server
// saves a course session whole or not at all, so the held part ends before the first session one of whose dishes
// it lacks (and before the course divider that opened it); the server's count must have grown by at least the
// lines taken. A dish of no quantity may be left out of the server's list.
THeld HeldLines(const std::vector<COrderItem>& sent, const CTableOrder& server, int stored, int guests,
                const std::function<std::int32_t(std::int32_t)>& courseOf) {
  THeld held;
  if (stored < 0 || server.LineCount() <= stored) return held;
  const std::size_t grown = static_cast<std::size_t>(server.LineCount() - stored);
  const std::vector<TDishUnit> listed = DishUnits(server.lines, static_cast<std::size_t>(stored), false, courseOf);
  const std::vector<TDishUnit> dishes = DishUnits(sent, 0, true, courseOf);
  if (dishes.empty()) {
    if (grown >= sent.size()) held.lines = sent.size();
    return held;
  }
  std::size_t next = 0;        // the next listed dish to look at
  std::size_t used = 0;        // the server lines the taken dishes hold
  std::size_t d = 0;
  while (d < dishes.size()) {
    // One course session: the dishes up to the next divider.
    std::size_t end = d + 1;
    while (end < dishes.size() && !std::any_of(sent.begin() + static_cast<std::ptrdiff_t>(dishes[end - 1].end),
                                                sent.begin() + static_cast<std::ptrdiff_t>(dishes[end].first),
                                                [](const COrderItem& l) { return l.IsSeparator(); }))
      ++end;
    std::size_t at = next, lines = 0;
    std::vector<std::size_t> taken;
    bool whole = true;
    for (std::size_t k = d; k < end && whole; ++k) {
      if (dishes[k].quantity == 0) continue;
      while (at < listed.size() && !SameDish(dishes[k], listed[at], guests > 0)) ++at;
      if (at == listed.size()) {
        whole = false;
        break;
      }
      lines += listed[at].end - listed[at].first;
      taken.push_back(dishes[k].first);
      ++at;
    }
    if (!whole || used + lines > grown) break;
    next = at;
    used += lines;
    held.dishes.insert(held.dishes.end(), taken.begin(), taken.end());
    held.lines = end < dishes.size() ? dishes[end].first : sent.size();
    d = end;
  }
  if (d < dishes.size()) {
    // The session that was not found begins with its course dividers: they are not held either.
    std::size_t first = dishes[d].first;
    while (first > 0 && sent[first - 1].IsSeparator()) --first;
    held.lines = std::min(held.lines, first);
    if (d == 0) held.lines = 0;
  }
  return held;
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

CBillExchange::~CBillExchange() { Stop(); }

void CBillExchange::Start(bool afterOrder) {
  Wait();
  std::lock_guard<std::mutex> hold(m_WorkerLock);
  m_AfterOrder = afterOrder;
  m_StopAsked = false;
  m_Running = true;
  m_Worker = std::thread([this] {
    // Closed after the run counts as ended, so a dialog that waits for the worker never waits in vain.
    TStatusRun statusRun;
    RunWorker();
    m_Running = false;
  });
}

void CBillExchange::Wait() {
  std::lock_guard<std::mutex> hold(m_WorkerLock);
  if (m_Worker.joinable() && m_Worker.get_id() != std::this_thread::get_id()) m_Worker.join();
}

void CBillExchange::Stop() {
  m_StopAsked = true;
  Wait();
}

void CBillExchange::RunWorker() {
  CWaiterSession& s = m_Session;
  m_Result = SYNC_RESULT_OK;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!IsServerReachable()) {
    Fail(EFailure::LinkDown);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(s.m_Lock);
  s.m_pConnection.reset();
  if (!CheckMenu() || !Run()) return;
  for (int i = 0; i < s.m_pTables->Size(); ++i)
    if (CTableOrder* t = s.m_pTables->At(i)) t->stampValid = 0;
  s.m_StatusText.clear();
  if (g_Settings.PlanLayout().Use) {
    s.LoadHallPlans();
    s.m_pConnection.reset();
  }
  StatusClose(0);
}

void CWaiterSession::StartSyncThread(bool afterOrder) { m_pExchange->Start(afterOrder); }

void CBillExchange::NoteQuantityLimit() { m_Result = SYNC_RESULT_QUANTITY_LIMIT; }

int CBillExchange::CheckMenu() {
  // Part of the worker's run, or a run of its own when called alone.
  TStatusRun statusRun;
  if (m_StopAsked) return Fail(EFailure::Stopped);
  const EMenuCheck checked = m_Session.CheckMenu();
  if (checked == EMenuCheck::Usable) return 1;
  g_bMenuFresh = 0;
  return Fail(EFailure::MenuFailed, GetString(MenuCheckMessage(checked)));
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
  // Part of the worker's run, or a run of its own when called alone.
  TStatusRun statusRun;
  if (!CreatePendingOrders()) return 0;
  // A stop asked for meanwhile ends the exchange before its next pass.
  if (m_StopAsked) return Fail(EFailure::Stopped);
  if (!SendPass(ESyncPass::First) || !ApplyFirstAnswer()) return 0;
  if (m_StopAsked) return Fail(EFailure::Stopped);
  if (!SendPass(ESyncPass::Second)) return 0;
  StatusSetLine(GetString(MSG_SYNC_FINISHED));
  if (!ApplySecondAnswer()) return 0;
  StatusSetLine(GetString(MSG_SYNC_FINISHED));
  m_Backup.Clear();
  m_BackupHoldsWork = false;
  for (int i = 0; i < s.m_pTables->Size(); ++i) {
    CTableOrder* t = s.m_pTables->At(i);
    if (!t) continue;
    t->changedSinceSync = 0;
    if (t->state == 1) t->state = 2;
    t->syncedLines = t->LineCount();
  }
  SaveWork();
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
    const std::string table = NewOrderTableText(*t);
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
    // The order exists now: a restart must not make it again.
    SaveWork();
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
  if (pass == ESyncPass::Second) {
    RememberSentLines();
    SaveWork();
  }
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
  if (!m_Connection || !m_Connection->Receive()) return Fail(EFailure::NoAnswer);
  if (m_Connection->IsRefusal()) return Fail(EFailure::ServerError, GetString(kTextServerRefused));
  if (m_Connection->IsErrorAnswer()) return Fail(EFailure::ErrorAnswer);
  std::string_view data(m_Connection->AnswerData(), m_Connection->AnswerDataLength());
  // Only an answer that begins with "ERR:" is the server's error: a dish may well hold those letters.
  if (data.substr(0, 4) == "ERR:")
    return Fail(EFailure::ServerError, Wide(ServerErrorText(data.substr(0, data.find('\0')))).substr(0, kErrorTextMax));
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

// The waiter's tables whose order the server shows with a pre-check while they hold unsent changes: their new lines are
// dropped and the waiter is told, table by table. True when there was one.
bool CBillExchange::ResolvePrecheckConflicts() {
  CWaiterSession& s = m_Session;
  bool found = false;
  for (int i = 0; i < m_Backup.Size(); ++i) {
    CTableOrder* t = m_Backup.At(i);
    if (!t || t->state == 0 || !t->changedSinceSync) continue;
    CTableOrder* w = s.m_pTables->FindSame(*t);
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

// Two lines the waiter made are one and the same: item, kind, quantity, seat, owner, course and typed name.
bool SameLine(const COrderItem& a, const COrderItem& b) {
  return a.menuId == b.menuId && a.kind == b.kind && a.combo == b.combo && a.quantity == b.quantity &&
         a.seat == b.seat && a.owner == b.owner && a.courseSession == b.courseSession &&
         a.nameGiven == b.nameGiven && std::u16string_view(a.name) == std::u16string_view(b.name);
}

// Whether the order server vouches that the dishes taken as saved are the waiter's own: its journal holds at least
// that many dishes of the order that his exchanges saved after the same stored count, with no session of it in doubt
// (common/SavedLinesMark.h). A server that cannot know (an older one, a save whose reply it lost, a restart) says
// nothing.
bool SavedByTheWaiter(const CTableOrder& server, std::int32_t storedLines, std::size_t dishes) {
  const std::string_view text(server.lastUpdate, strnlen(server.lastUpdate, sizeof server.lastUpdate));
  const std::optional<savedlines::TMark> mark = savedlines::Read(text);
  return mark && mark->storedLines == storedLines && dishes <= static_cast<std::size_t>(mark->dishes);
}

// A line as the waiter reads it in a message: its quantity in portions when not one, and its name (the menu's
// when the line has none).
std::u16string LineText(const COrderItem& line, const CMenuModel* menu) {
  std::u16string name(WideView(line.name));
  while (!name.empty() && name.front() == u' ') name.erase(0, 1);
  if (const CMenuItem* item = menu && name.empty() ? menu->FindItem(line.menuId) : nullptr) name = WideView(item->name);
  if (line.quantity == 1000) return name;
  return os::WFormat(u"%g x %s", line.quantity / 1000.0, name);
}

// A table whose lines went out in a pass that was never answered: the lines the server's view shows it holds
// are taken as the server lists them, with its stored count, and only the waiter's other lines stay to be sent.
// A line from elsewhere (the POS terminal) that is the same in every respect cannot be told from the waiter's saved
// one by the lines alone, so the waiter is shown which of his lines were taken as saved, with the table, to check the
// bill, unless the order server vouches that they are his.
void CBillExchange::TakeHeldLines(CTableOrder& t, const CTableOrder& w) {
  auto record = std::find_if(m_Unconfirmed.begin(), m_Unconfirmed.end(),
                             [&](const auto& r) { return r.visit == t.visitId && r.order == t.orderId; });
  if (record == m_Unconfirmed.end()) return;
  const std::vector<CourseRecord>& courses = m_Session.m_Courses;
  const auto courseOf = [&courses](std::int32_t ident) -> std::int32_t {
    for (const CourseRecord& c : courses)
      if (c.ident == ident) {
        std::int32_t code = 0;
        return ParseInt32(c.code, code) ? code : -1;
      }
    return -1;
  };
  const THeld held = HeldLines(record->lines, w, record->storedLines, t.guests, courseOf);
  if (held.lines == 0) return;
  const std::size_t from = static_cast<std::size_t>(std::clamp(record->storedLines, 0, t.LineCount()));
  std::vector<COrderItem> rest(t.lines.begin() + static_cast<std::ptrdiff_t>(from), t.lines.end());
  // The held lines are the first of the waiter's lines after the count, unless he has changed them since.
  const bool inPlace = rest.size() >= held.lines &&
                       std::equal(record->lines.begin(), record->lines.begin() + static_cast<std::ptrdiff_t>(held.lines),
                                  rest.begin(), SameLine);
  if (inPlace) {
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(held.lines));
  } else {
    for (std::size_t i = 0; i < held.lines; ++i) {
      auto same = std::find_if(rest.begin(), rest.end(),
                               [&](const COrderItem& l) { return !l.sent && SameLine(l, record->lines[i]); });
      if (same != rest.end()) rest.erase(same);
    }
  }
  if (!held.dishes.empty() && !SavedByTheWaiter(w, record->storedLines, held.dishes.size())) {
    std::u16string lines;
    for (std::size_t dish : held.dishes) lines += (lines.empty() ? u"" : u", ") + LineText(record->lines[dish], m_Session.m_pMenu.get());
    StatusShowInfo(os::WFormat(GetString(kTextTakenAsSaved), std::u16string(t.Name()), lines));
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

// The first pass's merge of the server's view (the working list) into the waiter's tables (the backup), each order
// matched with the server's by its key, so that two orders of a table never take each other's lines or marks,
// whatever their names. False when a changed table was closed on the server (the waiter is told). On success the merged list is the working list,
// and the backup keeps it until the second pass has been answered.
bool CBillExchange::MergeServerView() {
  CWaiterSession& s = m_Session;
  int lost = 0;
  for (int i = 0; i < m_Backup.Size(); ++i) {
    CTableOrder* t = m_Backup.At(i);
    if (!t || t->state == 0 || t->Name().empty()) continue;
    CTableOrder* w = s.m_pTables->FindSame(*t);
    if (w) {
      TakeHeldLines(*t, *w);
      if (t->state == 2 && !t->Equals(*w)) t->Assign(*w);
      continue;
    }
    // In export mode the server keeps no orders: a table it does not list is not closed, and its bill travels.
    if (t->localNew || g_bExportMode) continue;
    // Closed on the server (paid at the cash desk, or by a payment whose answer was lost): only lines the server
    // never had are lost work; an order merely opened here leaves the list without a word.
    if (t->state == 1 && t->HasUnsentLines()) ++lost;
    t->Reset();
  }
  // What this answer could tell of lines a lost pass sent has been learned; the tables carry it from here.
  m_Unconfirmed.clear();
  if (lost) {
    StatusShowError(GetString(MSG_ORDER_LOST));
    return false;
  }
  if (!m_AfterOrder) {
    for (int i = 0; i < m_Backup.Size(); ++i) {
      CTableOrder* t = m_Backup.At(i);
      if (!t || t->state == 0) continue;
      CTableOrder* w = s.m_pTables->FindSame(*t);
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

// The one way out of a failed run: the connection ended, the waiter's tables back as they were before the pass that
// failed (nothing the waiter changed is lost), the waiter told once with the reason that is true, the progress
// dialog closed, the run's result set.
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
  if (m_BackupHoldsWork) {
    s.m_pTables->Assign(m_Backup);
    m_Backup.Clear();
    m_BackupHoldsWork = false;
  }
  // One failure, one box: a lost link is told once a run (a step before, the price request, may have told it
  // already), a failed menu check unless the menu's reader told why. A text of the server's or of the answer is its
  // own news.
  std::u16string told;
  switch (why) {
    case EFailure::LinkDown:
    case EFailure::ErrorAnswer:
      if (!TStatusRun::ErrorShown()) told = GetString(MSG_CONNECTION_ERROR);
      break;
    case EFailure::NotSent:
    case EFailure::NoAnswer:
      if (!TStatusRun::ErrorShown()) told = GetString(MSG_NOT_SENT);
      break;
    case EFailure::MenuFailed:
      // The menu's reader tells what it found wrong with the files it could not read.
      if (!TStatusRun::ErrorShown()) told = text;
      break;
    case EFailure::ServerError:
    case EFailure::BadAnswer:
      told = text;
      break;
    case EFailure::Stopped:
    case EFailure::Reported:
    case EFailure::Conflict:
      break;
  }
  if (why == EFailure::ErrorAnswer) s.SaveTablesFile();
  if (!told.empty()) StatusShowError(told);
  StatusClose(0);
  s.m_StatusText.clear();
  if (why == EFailure::LinkDown) {
    m_Result = SYNC_RESULT_LINK_DOWN;
    return 0;
  }
  if (why == EFailure::MenuFailed) {
    m_Result = SYNC_RESULT_MENU_FAILED;
    return 0;
  }
  // A quantity limit met earlier in the run stays known as an earlier failure.
  m_Result = m_Result == SYNC_RESULT_OK ? SYNC_RESULT_TABLES_FAILED : SYNC_RESULT_TABLES_FAILED_AGAIN;
  SaveWork();
  return 0;
}

// ---- the waiter's unconfirmed work ----

void CBillExchange::SaveWork() {
  CWaiterSession& s = m_Session;
  std::lock_guard<std::recursive_mutex> hold(s.m_Lock);
  if (m_WorkWaiter.empty()) m_WorkWaiter = s.m_WaiterCode;
  if (m_WorkWaiter.empty()) return;
  TUnsentWork work;
  work.waiter = m_WorkWaiter;
  // While the first pass waits, the waiter's tables are in the backup; the working list is the server's.
  const CTableList& tables = m_BackupHoldsWork && m_Pass == ESyncPass::First ? m_Backup : *s.m_pTables;
  for (int i = 0; i < tables.Size(); ++i)
    if (const CTableOrder* t = tables.At(i); t && HoldsUnsentWork(*t)) work.tables.push_back(*t);
  work.unconfirmed = m_Unconfirmed;
  work.newOrders = s.m_UnansweredNewOrders;
  WriteUnsentWork(UnsentWorkPath(m_WorkWaiter), work);
}

void CBillExchange::TakeWaiter(const std::string& waiter) {
  CWaiterSession& s = m_Session;
  std::lock_guard<std::recursive_mutex> hold(s.m_Lock);
  if (waiter.empty() || waiter == m_WorkWaiter) return;
  TUnsentWork work;
  // A copy that cannot be read is moved aside (never written over by this log-in's exchange) and told below.
  const TUnsentRead read = ReadUnsentWork(UnsentWorkPath(waiter), waiter, work);
  const bool kept = read.found;
  // Another waiter's tables: into his file, and out of sight.
  if (!m_WorkWaiter.empty()) PutAwayWork();
  m_WorkWaiter = waiter;
  TellUnreadableWork(read);
  if (!kept) return;
  s.m_pTables->Clear();
  s.m_pTables->ResetAll();
  for (std::size_t i = 0; i < work.tables.size(); ++i) {
    if (static_cast<int>(i) >= s.m_pTables->Size()) s.m_pTables->AddNew();
    *s.m_pTables->At(static_cast<int>(i)) = work.tables[i];
  }
  m_Unconfirmed = std::move(work.unconfirmed);
  s.m_UnansweredNewOrders = std::move(work.newOrders);
  LogMessage("The unsent work of waiter " + waiter + " was read back: " + std::to_string(work.tables.size()) +
                 " tables",
             LOG_LOCAL_FILES);
}

void CBillExchange::PutAwayWork() {
  CWaiterSession& s = m_Session;
  std::lock_guard<std::recursive_mutex> hold(s.m_Lock);
  if (!m_WorkWaiter.empty()) SaveWork();
  m_WorkWaiter.clear();
  s.m_pTables->Clear();
  s.m_pTables->ResetAll();
  m_Unconfirmed.clear();
  s.m_UnansweredNewOrders.clear();
}

void CWaiterSession::SaveUnsentWork() { m_pExchange->SaveWork(); }

void CWaiterSession::PutAwayWork() { m_pExchange->PutAwayWork(); }
