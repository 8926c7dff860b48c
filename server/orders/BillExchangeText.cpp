// Reading the SYNC request into checks and writing the waiter's open orders as the answer.
#include "server/orders/BillExchangeText.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

#include "common/Datagram.h"
#include "common/TableName.h"
#include "platform/os/CodePage.h"
#include "server/foundation/Log.h"
#include "server/foundation/ServerTexts.h"
#include "server/foundation/Settings.h"
#include "server/orders/Dispatcher.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/VQ7info.h"

namespace {

// Longest waiter code the header's log line shows, and how much of the table code is read.
constexpr std::size_t kHeaderWaiterLen = 12;

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Leading spaces and a sign allowed; reading stops at the first character that is no digit; no digits give 0.
// A value beyond the type's range stops at its limit.
template <class T>
T LenientNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The magnitude is gathered unsigned, so the most negative value of T fits as well.
  const uint64_t limit =
      negative ? uint64_t(-(std::numeric_limits<T>::min() + 1)) + 1 : uint64_t(std::numeric_limits<T>::max());
  uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (magnitude > (limit - digit) / 10)
      return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<T>(magnitude);
  return magnitude == limit ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<int64_t>(magnitude));
}

int16_t ClampToInt16(int32_t value) {
  return static_cast<int16_t>(
      std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A field that must hold a number: blanks around it and a sign allowed, nothing else.
bool StrictDecimal64(std::string_view text, int64_t& value) { return TryDecimal64(text, value); }

bool StrictHex(std::string_view text, uint64_t& value) {
  text = TrimSpaces(text);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

DishType LineKind(std::string_view field) {
  if (field == "m") return DishType::Modificator;
  if (field == "l") return DishType::Divider;
  if (field == "c") return DishType::Combo;
  return DishType::Bludo;
}

// The table name of a header: any name the answers give an order (never half a character of the field).
bool ReadTableCode(std::string_view field, std::string& code) {
  const std::string name = os::Utf16ToUtf8(os::Utf8ToUtf16(CutBytes(field, tablename::kBytes)));
  if (!tablename::Fits(name)) return false;
  code = name;
  return true;
}

// Fields 4 and 5 of a check header, the order on the POS server, which must be valid; false names no check.
bool ReadOrderIdents(std::string_view record, TNCheck& check) {
  int64_t visit = 0;
  int64_t order = 0;
  if (!TryDecimal64(getfield(4, record), visit) || !TryDecimal64(getfield(5, record), order)) return false;
  if (visit < std::numeric_limits<int32_t>::min() || visit > std::numeric_limits<int32_t>::max() ||
      order < std::numeric_limits<int32_t>::min() || order > std::numeric_limits<int32_t>::max())
    return false;
  check.FVisitID = static_cast<int32_t>(visit);
  check.FOrderID = static_cast<int32_t>(order);
  return true;
}

// Fields 10 to 13 of a check header, which must be valid; false names no check.
bool ReadHeaderNumbers(std::string_view record, TNCheck& check) {
  const std::string payOff = getfield(10, record);
  check.FPayOff = payOff == "1" ? 1 : payOff == "2" ? 2 : 0;

  const std::string card = getfield(11, record);
  if (!card.empty()) {
    if (check.FPayOff == 2) {
      uint64_t value = 0;
      if (!StrictHex(card, value)) return false;
      check.FCardCode = static_cast<uint32_t>(value);
    } else {
      int64_t value = 0;
      if (!StrictDecimal64(card, value)) return false;
      check.FCardCode = static_cast<uint32_t>(value);
    }
  }

  const std::string preCheck = getfield(12, record);
  if (!preCheck.empty()) {
    int64_t value = 0;
    if (!StrictDecimal64(preCheck, value)) return false;
    check.FPrintPreCheck = value != 0 ? 1 : 0;
  }
  if (check.FPrintPreCheck != 0 && g_LOG.bPrecheckPrint) SaveMessage("PreCheck for " + check.FTableNum);

  // Each number ends with a bar; the text after the last bar belongs to none. A 0 ends the list.
  const std::string field13 = getfield(13, record);
  std::string_view sessions = field13;
  for (std::size_t bar = sessions.find('|'); bar != std::string_view::npos; bar = sessions.find('|')) {
    int32_t session = 0;
    if (!TryDecimal(sessions.substr(0, bar), session)) return false;
    sessions.remove_prefix(bar + 1);
    if (session == 0) break;
    if (check.FDelSessions.size() == kMaxDelSessions) {
      SaveMessage("Check for table " + check.FTableNum + ": only the first " + std::to_string(kMaxDelSessions) +
                  " sessions to clear are kept");
      break;
    }
    check.FDelSessions.push_back(session);
  }
  return true;
}

// Starts a check from a header record; null when the record names no valid check.
std::unique_ptr<TNCheck> ReadCheckHeader(std::string_view record) {
  const std::string waiter = CutChars(getfield(2, record), kHeaderWaiterLen);
  const std::string field3 = getfield(3, record);
  auto check = std::make_unique<TNCheck>();
  if (!ReadTableCode(field3, check->FTableNum)) return nullptr;
  const auto creatingError = [&] {
    SaveMessage("Check for table " + check->FTableNum + " creating error");
    return nullptr;
  };
  if (!ReadOrderIdents(record, *check)) return creatingError();
  if (g_LOG.bTableCheck) SaveMessage("Waiter " + waiter + ": create check for table " + check->FTableNum);
  check->FGuests = ClampToInt16(LenientNumber<int32_t>(getfield(6, record)));
  check->FStoredLines = ClampToInt16(LenientNumber<int32_t>(getfield(7, record)));
  check->FLastUpdate = CutChars(getfield(8, record), kCheckLastUpdateLen);
  check->FIsNew = getfield(9, record) != "$";
  // The log follows the reading: a check without lines is told as created when its "$" is read, before its
  // remaining fields; one of them found wrong then drops it all the same.
  if (!check->FIsNew && g_LOG.bTableCheck) SaveMessage("Check for table " + check->FTableNum + " was created");
  if (!ReadHeaderNumbers(record, *check)) return creatingError();
  return check;
}

void ReadLine(std::string_view record, TNCheckLine& line) {
  line.Flag = LineKind(getfield(2, record));
  line.Shifr = LenientNumber<int32_t>(getfield(3, record));
  line.Saved = getfield(4, record) == "1";
  line.iQnt = LenientNumber<int32_t>(getfield(5, record));
  line.ParShifr = LenientNumber<int32_t>(getfield(6, record));
  line.iPrice = LenientNumber<int64_t>(getfield(7, record));
  line.Seat = LenientNumber<int32_t>(getfield(8, record));
  line.Session = LenientNumber<int32_t>(getfield(9, record));
  if (line.Flag == DishType::Modificator) line.Name = std::string(TrimSpaces(getfield(10, record)));
}

}  // namespace

bool GetNextRecord(std::string_view buffer, std::string& record, std::size_t& position) {
  record.clear();
  while (position < buffer.size()) {
    const char c = buffer[position++];
    if (record.size() < kRecordLen) record += c;
    if (c == '\r') return true;
  }
  return false;
}

std::string getfield(int n, std::string_view record) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const std::size_t lf = record.find('\n', start);
    if (lf == std::string_view::npos) return {};
    start = lf + 1;
  }
  const std::size_t end = record.find('\n', start);
  if (end == std::string_view::npos) return {};
  return std::string(record.substr(start, end - start));
}

std::unique_ptr<TNCheckList> VQ7GetChecksFromDatagram(std::string_view data) {
  auto checks = std::make_unique<TNCheckList>();
  TNCheck* current = nullptr;
  std::unique_ptr<TNCheck> unlisted;  // the current check while its end record has not come
  int32_t currentCombo = 0;
  std::string record;
  std::size_t position = 0;
  while (GetNextRecord(data, record, position)) {
    const std::string first = getfield(1, record);
    // A check is listed by its header ("$" in field 9, told by the header's reader) or by its end record.
    if (first == "TAKE CHECK") {
      unlisted = ReadCheckHeader(record);
      current = unlisted.get();
      if (current != nullptr && !current->FIsNew) checks->Slots().push_back(std::move(unlisted));
      continue;
    }
    if (!first.empty() && first.front() == '$') {
      if (!unlisted) continue;
      checks->Slots().push_back(std::move(unlisted));
      if (g_LOG.bTableCheck) SaveMessage("Check for table " + current->FTableNum + " was created.");
      continue;
    }
    if (current == nullptr) continue;
    if (g_LOG.bTableCheckLine) SaveMessage("Add line to the check of table " + current->FTableNum);
    TNCheckLine& line = *current->FCheckLines.Add();
    ReadLine(record, line);
    if (line.Flag == DishType::Combo) {
      currentCombo = line.Shifr;
    } else if (line.Flag != DishType::Modificator) {
      if (currentCombo != 0 && line.ParShifr == currentCombo) {
        line.Flag = DishType::ComboMeal;
      } else {
        currentCombo = 0;
      }
    }
    if (g_LOG.bTableCheckLine)
      SaveMessage("Line was appended to the check of the table " + current->FTableNum + " Shifr " +
                  std::to_string(line.Shifr) + " Qnt " + std::to_string(line.iQnt));
  }
  return checks;
}

// ---- the answer ----

std::string FormatAmount(double value) {
  char digits[400];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
  std::string text = ec == std::errc() ? std::string(digits, end) : std::string("0.000");
  if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
  return text;
}

namespace {

const char* AnswerKind(DishType kind) {
  switch (kind) {
    case DishType::Combo: return "c";
    case DishType::Bludo:
    case DishType::ComboMeal: return "d";
    default: return "m";
  }
}

bool IsMainLine(DishType kind) {
  return kind == DishType::Bludo || kind == DishType::Combo || kind == DishType::ComboMeal;
}

// Appends a record of fields, each followed by a line feed, and the carriage return. A counted record gets "NUML"
// and the next counter. The record never takes more than kRecordLen bytes: the fields named in `cuttable` give up
// their tail (last named first) so that the counter, which the handheld needs to read on, is never lost.
void AppendRecord(std::string& out, std::vector<std::string> fields, int* counter,
                  std::initializer_list<std::size_t> cuttable = {}) {
  if (counter != nullptr) {
    fields.emplace_back("NUML");
    fields.push_back(std::to_string(++*counter));
  }
  std::size_t length = 1;
  for (const std::string& f : fields) length += f.size() + 1;
  if (length > kRecordLen) {
    for (auto it = std::rbegin(cuttable); it != std::rend(cuttable) && length > kRecordLen; ++it) {
      std::string& field = fields[*it];
      const std::size_t excess = length - kRecordLen;
      const std::string cut = CutBytes(field, field.size() > excess ? field.size() - excess : 0);
      length -= field.size() - cut.size();
      field = cut;
    }
  }
  for (const std::string& f : fields) {
    out += f;
    out += '\n';
  }
  out += '\r';
}

std::string TrimmedName(const TNCheckLine& line) {
  std::string name;
  if (IsMainLine(line.Flag) && GetInactiveMenuItem(line.Shifr, name)) return std::string(TrimSpaces(name));
  return std::string(TrimSpaces(line.Name));
}

void AppendLines(std::string& out, const TAnswer& answer, int& counter) {
  const TNCheckLineList& lines = answer.FCheckLines;
  const int64_t scale = g_iPriceScale;
  bool send = true;
  int32_t currentCombo = 0;
  int32_t lastMain = 0;  // the nearest earlier line that is no modifier
  for (int i = 0; i < lines.Count(); ++i) {
    const TNCheckLine& line = *lines.GetItem(i);
    if ((line.Flag == DishType::Bludo || line.Flag == DishType::Combo) && g_VQ7SERV.bDoNotSendNullQnt)
      send = line.iQnt != 0;

    int32_t parent = 0;
    if (line.Flag == DishType::ComboMeal) parent = currentCombo;
    if (line.Flag == DishType::Modificator && currentCombo != 0) parent = lastMain;
    if (line.Flag == DishType::Combo) currentCombo = line.Shifr;
    if (line.Flag == DishType::Bludo) currentCombo = 0;
    if (line.Flag != DishType::Modificator) lastMain = line.Shifr;

    int following = 0;
    if (IsMainLine(line.Flag)) {
      for (int j = i + 1; j < lines.Count(); ++j) {
        const DishType next = lines.GetItem(j)->Flag;
        if (next != DishType::Modificator && next != DishType::Divider) break;
        ++following;
      }
    }
    // Every line of the order is looked at, also one the answer leaves out.
    if (scale != 1 && PriceIsTruncated(line.Amount, scale))
      SaveMessage("Warning: pay amount for visit " + std::to_string(answer.FVisitID) + " was truncated");
    if (!send) continue;

    const char* changeable = line.Flag == DishType::ComboMeal ? "0" : line.Draft ? "1" : line.Printed ? "0" : "1";
    AppendRecord(out,
                 {"CKLN", std::to_string(i + 1), AnswerKind(line.Flag), std::to_string(line.Shifr),
                  std::to_string(parent), std::to_string(line.iQnt), std::to_string(ScalePrice(line.iPrice)),
                  changeable, std::to_string(line.Seat), TrimmedName(line), std::to_string(line.Session),
                  std::to_string(following), std::to_string(line.Paid), std::to_string(line.UNI),
                  std::to_string(ScalePrice(line.Amount)), std::to_string(line.CourceCode), line.Printed ? "1" : "0"},
                 &counter, {9});
  }
}

void AppendOrder(std::string& out, const TAnswer& answer, int& counter) {
  AppendRecord(out,
               {"TABL", std::to_string(answer.FVisitID), std::to_string(answer.FOrderID),
                std::to_string(static_cast<int>(answer.FCommand)), std::string(TrimSpaces(answer.FTable1)),
                std::string(TrimSpaces(answer.FTable2)), std::to_string(answer.FGuests), answer.FLastUpdate,
                FormatAmount(answer.FTotal), std::to_string(ScalePrice(answer.FSumToPay)),
                std::to_string(answer.FCardCode), FormatAmount(answer.FMaxSum), answer.FPreCheck ? "1" : "0"},
               &counter, {4, 5});
  if (answer.FCommand != TableComm::CARD && answer.FCommand != TableComm::CARDPAY) {
    std::string labels;
    for (int i = 0; i < std::clamp(answer.LabelsNumber, 0, kAnswerLabelSlots); ++i)
      labels += answer.Labels[static_cast<std::size_t>(i)] + "|";
    AppendRecord(out, {"LBLS", labels}, nullptr);
    std::string closed;
    for (int i = 0; i < std::clamp<int>(answer.FGuests, 0, kAnswerLabelSlots); ++i)
      closed += answer.SeatClosed[static_cast<std::size_t>(i)] ? '1' : '0';
    AppendRecord(out, {"CLSD", closed}, nullptr);
    AppendLines(out, answer, counter);
  }
  AppendRecord(out, {"EOTB"}, &counter);
}

void SetSyncHeader(TSessionRequest& request, int32_t currLength) {
  TDatagramHeader& h = request.Header();
  h.CurrLength = currLength;
  SetDatagramCommand(h, "SYNC");
}

}  // namespace

std::string VQ7CreateAnswerText(const TAnswerList& answers, const os::DateTime& now) {
  std::string out;
  int counter = 0;
  AppendRecord(out,
               {"TIME", std::to_string(now.year), std::to_string(now.month), std::to_string(now.day),
                std::to_string(now.hour), std::to_string(now.minute)},
               &counter);
  for (const TAnswer& answer : answers) AppendOrder(out, answer, counter);
  AppendRecord(out, {"$"}, &counter);
  return out;
}

bool VQ7CreateAnswerDatagram(TSessionRequest& request, const TAnswerList& answers) {
  std::string text;
  try {
    text = VQ7CreateAnswerText(answers, os::Now());
  } catch (const std::exception&) {
    SaveMessage("Call SendAnswer error");
    return false;
  }
  if (g_LOG.bAnswer) SaveMessage("Created answer for " + std::to_string(answers.Count()) + " lines");
  request.ReplyWithoutTerminator(text);
  SetSyncHeader(request, request.Header().FullLength - static_cast<int32_t>(DATAGRAM_HEADER_SIZE));
  if (g_LOG.bQueryRequest) SaveMessage("Response generation finished");
  return true;
}

void VQ7CreateErrorAnswer(TSessionRequest& request, const std::string& text, bool countTerminator) {
  request.Reply(WaiterAnswer(text));
  const int32_t length = request.Header().FullLength - static_cast<int32_t>(DATAGRAM_HEADER_SIZE) - 1;
  SetSyncHeader(request, countTerminator ? length + 1 : length);
}
