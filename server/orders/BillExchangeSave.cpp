// SaveOrder requests per course session, session clears, and the pre-check print.
#include "server/orders/BillExchangeSave.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/orders/BillExchangeJournal.h"
#include "server/orders/BufOrders.h"
#include "server/refdata/VQ7info.h"

namespace {

// What became of a request whose reply could not be judged.
struct TLostReply {
  bool lost = false;  // the request went out and no judgeable reply came: the POS server may have applied it
  bool late = false;  // ... and the wait for the reply ran out: the POS server may not even be done with it yet
};

// Sends one prepared request and judges its reply: true only for a confirmed session, whose identifier goes into
// `result` after "OK:"; every other outcome puts "ERR:" and the reason there. `lost` (when given) tells whether the
// request went out and no judgeable reply came (not answered, an unreadable reply, no session in an "Ok" reply).
bool CallVQAction(const std::string& xml, const std::string& callName, const std::string& replyName, int32_t number,
                  std::string& result, TLostReply* lost = nullptr) {
  TLostReply ignored;
  TLostReply& unknown = lost != nullptr ? *lost : ignored;
  unknown = {true, false};
  SaveVQ7XML(callName, xml, number);
  VQ7Reply reply;
  std::string error;
  std::string replyText;
  const bool sent = VQ7Call2(xml, reply, error, &replyText);
  if (!sent) {
    SaveMessage("Error on SaveOrder: " + error);
    result = std::string("ERR:") + kServerConnectionErrorText;
    unknown.lost = LastRequestWentOut();
    unknown.late = unknown.lost && ReplyTimedOut(error);
    return false;
  }
  SaveVQ7XML(replyName, replyText, number);
  if (!reply.Loaded() || !reply.IsQueryResult()) {
    SaveMessage(std::string("Error on SaveOrder: ") + kUnreadableReplyText);
    result = std::string("ERR:") + kUnreadableReplyText;
    return false;
  }
  if (!reply.IsOk()) {
    unknown.lost = false;
    const std::string text = reply.HasErrorText() ? reply.ErrorText() : kUnknownErrorText;
    SaveMessage("Error on SaveOrder: " + text);
    result = "ERR:" + text;
    return false;
  }
  const pugi::xml_node session = reply.Root().child("Session");
  if (!session) {
    SaveMessage(std::string("Error on SaveOrder: ") + kSessionNotConfirmedText);
    result = std::string("ERR:") + kSessionNotConfirmedText;
    return false;
  }
  unknown.lost = false;
  const pugi::xml_attribute id = session.attribute("sessionID");
  if (!id) {
    result = std::string("ERR:") + kWrongParameterListText;
    return false;
  }
  result = std::string("OK:") + id.value();
  return true;
}

// The head of a session request: the order, the session, the station, the author and the course.
VQ7Request StartSession(const TNCheck& check, int32_t waiter, bool draft, const std::string& course,
                        std::optional<int32_t> sessionID = std::nullopt) {
  VQ7Request q("SaveOrder", VQ7Request::Encoding::Upper);
  q.Attr("deferred", "0");
  q.Open("Order").Attr("visit", check.FVisitID).Attr("orderIdent", check.FOrderID).Close();
  q.Open("Session").Attr("isDraft", draft ? "1" : "0");
  if (sessionID) q.Attr("sessionID", *sessionID);
  q.Open("Station");
  if (!g_VQ7SERV.sStationID.empty()) {
    q.Attr("id", g_VQ7SERV.sStationID);
  } else {
    q.Attr("code", g_VQ7SERV.sStationCode);
  }
  q.Close(VQ7Request::EmptyEnd::Blank);
  q.Open("Author").Attr("code", waiter).Close(VQ7Request::EmptyEnd::Blank);
  if (!course.empty()) q.Open("Course").Attr("code", course).Close();
  return q;
}

void AddModi(VQ7Request& q, const TNCheckLine& line) {
  q.Open("Modi").Attr("id", line.Shifr);
  if (!line.Name.empty()) q.Attr("openName", line.Name);
  q.Close();
}

// The new lines of one check, sent session by session.
class TCheckSaver {
 public:
  TCheckSaver(const TNCheck& check, int32_t waiter, const std::string& waiterCode, std::string& result,
              const std::vector<int32_t>* knownSessions)
      : m_check(check), m_waiter(waiter), m_waiterCode(waiterCode), m_result(result) {
    if (knownSessions != nullptr) m_known = *knownSessions;
    const os::DateTime now = os::Now();
    m_suffix = os::SafeComponent(check.FTableNum) + "_" + std::to_string(now.hour) + "_" + std::to_string(now.minute) +
               "_" + std::to_string(now.second) + "_";
  }

  // The sessions to clear; false when any of them failed (the others are still sent).
  bool ClearSessions() {
    bool cleared = true;
    std::string failure;
    int32_t n = 0;
    for (const int32_t session : m_check.FDelSessions) {
      const VQ7Request q = StartSession(m_check, m_waiter, false, g_DRAFTTODO.sActiveCourseCode, session);
      if (!CallVQAction(q.Xml(), "TMP\\CallClearSession", "TMP\\ResSVORD_", ++n, m_result)) {
        cleared = false;
        failure = m_result;
      }
    }
    if (!cleared) m_clearFailure = failure;
    return cleared;
  }

  bool SaveLines(TSaveStart start) {
    const int end = m_check.FCheckLines.Count();
    const int first = std::clamp<int>(m_check.FStoredLines, 0, end);
    m_onPos = std::move(start.onPos);
    m_onPos.resize(static_cast<std::size_t>(end), false);
    if (start.unsure && !ReadBackUnsure(*start.unsure, start.sameStoredCount)) return false;
    if (!m_known) ReadKnownSessions();
    if (!m_known) {
      // Without them a session whose reply is lost could be told neither saved nor not saved.
      m_result = std::string("ERR:") + kOrderNotReadText;
      return false;
    }
    m_sessionsLeft = SessionsToSend(first, end);
    m_previousDraft = false;
    m_sessionStart = first;
    Begin(false, g_DRAFTTODO.sActiveCourseCode);

    for (int i = first; i < end; ++i) {
      const TNCheckLine& line = Line(i);
      if (line.Flag == DishType::Divider) {
        if (i != first && !Send(i)) return false;
        m_sessionStart = i;
        BeginCourse(line.Shifr);
        continue;
      }
      m_sessionHasLines = true;
      // On the POS server already: an earlier exchange saved it.
      if (m_onPos[i]) continue;
      m_sessionHasNew = true;
      switch (line.Flag) {
        case DishType::Bludo:
        case DishType::Combo:
          CloseItem();
          if (line.Flag == DishType::Combo) {
            m_request->Open("Combo");
          } else {
            m_request->Open("Dish");
          }
          m_request->Attr("id", line.Shifr).Attr("quantity", line.iQnt);
          m_sentItems.emplace_back(line.Shifr, line.iQnt);
          if (m_check.FGuests > 0) m_request->Attr("seat", line.Seat);
          m_itemOpen = true;
          m_comboOpen = line.Flag == DishType::Combo;
          break;
        default:
          if (!m_comboOpen) {
            AddModi(*m_request, line);
          } else {
            i = AddComponent(i, end);
          }
          break;
      }
    }
    return Send(end);
  }

  // The result of the whole check once the lines went through.
  bool Finish(bool linesSaved) {
    if (linesSaved && !m_clearFailure.empty()) {
      m_result = m_clearFailure;
      return false;
    }
    return linesSaved;
  }

 private:
  const TNCheckLine& Line(int i) const { return *m_check.FCheckLines.GetItem(i); }

  void Begin(bool draft, const std::string& course) {
    m_draft = draft;
    m_request.emplace(StartSession(m_check, m_waiter, draft, course));
    m_sentItems.clear();
    m_itemOpen = false;
    m_comboOpen = false;
    m_sessionHasLines = false;
    m_sessionHasNew = false;
  }

  // A divider's session: its course when the course is known, else the active course with the draft flag of the
  // session before.
  void BeginCourse(int32_t courseIdent) {
    std::string code;
    bool draft = false;
    bool delayCooking = false;
    if (GetCourceInfoByIdent(courseIdent, code, draft, delayCooking)) {
      Begin(draft, code);
    } else {
      Begin(m_previousDraft, g_DRAFTTODO.sActiveCourseCode);
    }
  }

  void CloseItem() {
    if (m_itemOpen) m_request->Close();
    m_itemOpen = false;
  }

  // A line inside an open combo: a component standing for the line's dish. A line without a parent takes the
  // lines right after it that name it as their parent as its modifiers. Returns the last line used.
  int AddComponent(int i, int end) {
    const TNCheckLine& line = Line(i);
    int32_t dish = GetModiDish(line.Shifr);
    if (dish == 0) dish = line.Shifr;
    if (dish <= 0) return i;
    m_request->Open("Component").Attr("id", dish);
    if (line.ParShifr == 0) {
      while (i + 1 < end && Line(i + 1).ParShifr == line.Shifr) AddModi(*m_request, Line(++i));
    }
    m_request->Close();
    return i;
  }

  // An earlier exchange sent a session and could not learn whether it was saved: nothing of the order is sent
  // before the order shows whether it holds it. When it does, and the handheld has had no answer since, the lines it
  // holds are matched with the check's (MarkLinesHeld) and not sent again, however the waiter edited them.
  bool ReadBackUnsure(const TUnsureSession& unsure, bool sameStoredCount) {
    TReadBack outcome = ReadBack(unsure);
    // A request whose reply ran late may reach the POS server long after: only once it has had the time to, its
    // absence shows it was not saved.
    if (outcome == TReadBack::NotSaved && unsure.late && TJournalClock::now() - unsure.sent < LateSettle())
      outcome = TReadBack::Unknown;
    switch (outcome) {
      case TReadBack::Unknown:
        m_result = std::string("ERR:") + kSaveOutcomeUnknownText;
        return false;
      case TReadBack::Saved:
        if (sameStoredCount) {
          std::vector<int32_t> held;
          for (const auto& [id, quantity] : unsure.items) held.push_back(id);
          const std::vector<bool> before = m_onPos;
          MarkLinesHeld(m_check, held, m_onPos);
          if (!SameLinesAsSent(unsure, before))
            SaveMessage("SaveOrder: the handheld changed lines that the POS server already holds; they are not saved "
                        "again, and the order shows them as the POS server holds them");
        }
        SaveJournal().Settled(m_waiterCode, m_check);
        SaveJournal().Saved(m_waiterCode, m_check, m_onPos);
        break;
      case TReadBack::NotSaved:
        SaveJournal().Settled(m_waiterCode, m_check);
        break;
    }
    m_known = m_sessionsRead;  // the order as just read, that session included when it is saved
    return true;
  }

  // Whether the check's lines newly marked in m_onPos (not in `before`) are the session's dishes and combos as sent,
  // in whatever order the handheld now lists them.
  bool SameLinesAsSent(const TUnsureSession& unsure, const std::vector<bool>& before) const {
    std::vector<std::pair<int32_t, int32_t>> lines;
    for (int i = 0; i < m_check.FCheckLines.Count(); ++i) {
      const TNCheckLine& line = Line(i);
      if (m_onPos[i] && !before[i] && (line.Flag == DishType::Bludo || line.Flag == DishType::Combo))
        lines.emplace_back(line.Shifr, line.iQnt);
    }
    std::vector<std::pair<int32_t, int32_t>> sent = unsure.items;
    std::sort(lines.begin(), lines.end());
    std::sort(sent.begin(), sent.end());
    return lines == sent;
  }

  // The number of session requests the lines from `first` to `end` give: one per course session, but none for a
  // session whose lines are all on the POS server already.
  int32_t SessionsToSend(int first, int end) const {
    int32_t sessions = 0;
    bool hasLines = false;
    bool hasNew = false;
    for (int i = first; i <= end; ++i) {
      if (i == end || (Line(i).Flag == DishType::Divider && i != first)) {
        sessions += !(hasLines && !hasNew);
        hasLines = hasNew = false;
        if (i == end) break;
      }
      if (Line(i).Flag == DishType::Divider) continue;
      hasLines = true;
      hasNew = hasNew || !m_onPos[i];
    }
    return sessions;
  }

  // Sends the session built so far, which holds the lines before `end`.
  bool Send(int end) {
    CloseItem();
    if (m_sessionHasLines && !m_sessionHasNew) {
      // Every line of it is on the POS server already.
      m_previousDraft = m_draft;
      return true;
    }
    const int32_t n = m_sessionsLeft--;
    TLostReply lost;
    if (!CallVQAction(m_request->Xml(), "TMP\\CallSVORD_" + m_suffix, "TMP\\ResSVORD_" + m_suffix, n, m_result,
                      &lost)) {
      if (!lost.lost) return false;
      TUnsureSession sent{m_draft, *m_known, m_sentItems, lost.late, TJournalClock::now()};
      TReadBack outcome = ReadBack(sent);
      if (outcome == TReadBack::NotSaved && lost.late) outcome = TReadBack::Unknown;
      switch (outcome) {
        case TReadBack::NotSaved:
          return false;
        case TReadBack::Unknown:
          SaveJournal().Unsure(m_waiterCode, m_check, m_onPos, std::move(sent));
          m_result = std::string("ERR:") + kSaveOutcomeUnknownText;
          return false;
        case TReadBack::Saved:
          break;
      }
    }
    m_known->push_back(SessionOfResult());
    for (int i = m_sessionStart; i < end; ++i)
      if (Line(i).Flag != DishType::Divider) m_onPos[i] = true;
    SaveJournal().Saved(m_waiterCode, m_check, m_onPos);
    m_previousDraft = m_draft;
    return true;
  }

  // The order's sessions before this check's first request.
  void ReadKnownSessions() {
    TBufOrder order;
    std::string why;
    if (!ReadOrderNow(m_check.FVisitID, m_check.FOrderID, order, &why)) {
      SaveMessage("SaveOrder: the order's sessions could not be read before saving; nothing is sent: " + why);
      return;
    }
    m_known = SessionsOf(order);
  }

  static std::vector<int32_t> SessionsOf(const TBufOrder& order) {
    std::vector<int32_t> sessions;
    for (const TBufOrderItem& line : order.OrderItems)
      if (line.Session != 0 && std::find(sessions.begin(), sessions.end(), line.Session) == sessions.end())
        sessions.push_back(line.Session);
    return sessions;
  }

  int32_t SessionOfResult() const {
    return m_result.rfind("OK:", 0) == 0 ? std::atoi(m_result.c_str() + 3) : 0;
  }

  enum class TReadBack { Saved, NotSaved, Unknown };

  // After a lost reply: whether the order now holds a session that is not among the sessions before the request,
  // with exactly its dishes and combos, in order, and its draft flag; Unknown when the order cannot be read. When it
  // is saved, the result confirms that session.
  TReadBack ReadBack(const TUnsureSession& sent) {
    const std::vector<int32_t>& before = sent.sessionsBefore;
    TBufOrder order;
    std::string why;
    if (!ReadOrderNow(m_check.FVisitID, m_check.FOrderID, order, &why)) {
      SaveMessage("SaveOrder: the order could not be read back after a lost reply; the session is kept as possibly "
                  "saved: " + why);
      return TReadBack::Unknown;
    }
    m_sessionsRead = SessionsOf(order);
    for (const int32_t session : m_sessionsRead) {
      if (std::find(before.begin(), before.end(), session) != before.end()) continue;
      std::vector<std::pair<int32_t, int32_t>> held;
      bool heldDraft = false;
      for (const TBufOrderItem& line : order.OrderItems) {
        if (line.Session != session || line.Parent != 0 || (line.Dish != 'd' && line.Dish != 'c')) continue;
        held.emplace_back(line.Sifr, line.Qnt);
        heldDraft = line.Draft;
      }
      if (held != sent.items || (!held.empty() && heldDraft != sent.draft)) continue;
      SaveMessage("SaveOrder: the reply was lost, but the order holds the session " + std::to_string(session) +
                  " with the sent dishes: it is saved");
      m_result = "OK:" + std::to_string(session);
      return TReadBack::Saved;
    }
    SaveMessage("SaveOrder: the reply was lost and the order holds no new session with the sent dishes: not saved");
    return TReadBack::NotSaved;
  }

  const TNCheck& m_check;
  int32_t m_waiter;
  const std::string& m_waiterCode;
  std::string& m_result;
  std::string m_suffix;
  std::string m_clearFailure;
  std::optional<VQ7Request> m_request;
  bool m_draft = false;
  bool m_previousDraft = false;
  bool m_itemOpen = false;
  bool m_comboOpen = false;
  bool m_sessionHasLines = false;                         // the open session has lines other than its divider
  bool m_sessionHasNew = false;                           // ... of which some are not on the POS server yet
  std::vector<bool> m_onPos;                              // per line of the check: on the POS server
  int32_t m_sessionsLeft = 0;
  int m_sessionStart = 0;                                 // the first line of the open session
  std::optional<std::vector<int32_t>> m_known;            // the order's sessions; null: not read
  std::vector<int32_t> m_sessionsRead;                    // the order's sessions at the last read-back
  std::vector<std::pair<int32_t, int32_t>> m_sentItems;  // dishes and combos of the open session: id, quantity
};

}  // namespace

bool SaveOrder(const TNCheck& check, int32_t waiterNumber, const std::string& waiterCode, std::string& result,
               const std::vector<int32_t>* knownSessions) {
  TCheckSaver saver(check, waiterNumber, waiterCode, result, knownSessions);
  saver.ClearSessions();
  return saver.Finish(saver.SaveLines(SaveJournal().Start(waiterCode, check)));
}

bool PrintPreCheck(int32_t waiterNumber, int32_t visitID, int32_t orderID, std::string& message) {
  VQ7Request q("PrintBill");
  q.Attr("bySeats", g_PrecheckInf.bBySeats ? "1" : "0");
  q.Open("Order").Attr("visit", visitID).Attr("orderIdent", orderID).Close();
  q.Open("Station");
  if (!g_PrecheckInf.PrecheckStationID.empty()) {
    q.Attr("id", g_PrecheckInf.PrecheckStationID);
  } else if (!g_PrecheckInf.PrecheckStationCode.empty()) {
    q.Attr("code", g_PrecheckInf.PrecheckStationCode);
  } else if (!g_VQ7SERV.sStationID.empty()) {
    q.Attr("id", g_VQ7SERV.sStationID);
  } else {
    q.Attr("code", g_VQ7SERV.sStationCode);
  }
  q.Close(VQ7Request::EmptyEnd::Blank);
  q.Open("Cashier").Attr("code", waiterNumber).Close(VQ7Request::EmptyEnd::Blank);
  q.Open("Maket").Attr("code", g_PrecheckInf.MaketCode).Close(VQ7Request::EmptyEnd::Blank);
  const std::string xml = q.Xml();
  SaveVQ7XML("TMP\\CallForPrintPreCheck", xml, 0);

  VQ7Reply reply;
  std::string error;
  std::string replyText;
  std::string reason;
  if (!VQ7Call2(xml, reply, error, &replyText)) {
    SaveMessage("Error on PrintPreCheck: " + error);
    reason = kServerConnectionErrorText;
  } else {
    SaveVQ7XML("TMP\\CallForPrintPreCheckRes", replyText, 0);
    if (!reply.Loaded() || !reply.IsQueryResult()) {
      reason = kUnreadableReplyText;
    } else if (!reply.IsOk()) {
      reason = reply.HasErrorText() ? reply.ErrorText() : kUnknownErrorText;
    } else {
      return true;
    }
    SaveMessage("Error on PrintPreCheck: " + reason);
  }
  message = "ERR: " + reason;
  return false;
}
