// The file of a waiter's unconfirmed work: one record a line, values separated by blanks, texts in hexadecimal (so
// that no name a waiter types can break a record), ended by "END" and a CRC-32 of all before it, so that a copy cut
// short or changed is never taken for the waiter's work.
#include "client/core/UnsentWork.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/core/ClientSettings.h"
#include "client/core/Commands.h"
#include "client/core/Log.h"
#include "client/core/LocalFiles.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/TextUtil.h"
#include "platform/os/DeviceClock.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WideFormat.h"

namespace {

constexpr std::string_view kHead = "FRQUNSENT7";
// The form written since files carry their checksum; a head without it is the release before's.
constexpr std::string_view kVersion = "2";
constexpr std::string_view kEnd = "END";
constexpr std::string_view kCrc = "CRC";
constexpr std::size_t kNewTableNameMax = 10;
constexpr char kHexDigits[] = "0123456789abcdef";

// ---- writing ----

class TWriter {
 public:
  TWriter& Word(std::string_view word) {
    if (!line_.empty()) line_ += ' ';
    line_ += word;
    return *this;
  }
  template <class T>
  TWriter& Number(T value) {
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return Word(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
  }
  // Bytes as hexadecimal, "-" for none.
  TWriter& Bytes(std::string_view bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
      hex += kHexDigits[c >> 4];
      hex += kHexDigits[c & 15];
    }
    return Word(hex.empty() ? "-" : hex);
  }
  // A wide text up to its zero, as its UTF-16 units (four digits each), "-" for none.
  TWriter& Wide(std::u16string_view text) {
    std::string hex;
    for (char16_t c : text.substr(0, text.find(u'\0')))
      for (int shift = 12; shift >= 0; shift -= 4) hex += kHexDigits[(c >> shift) & 15];
    return Word(hex.empty() ? "-" : hex);
  }
  template <std::size_t N>
  TWriter& Wide(const char16_t (&field)[N]) {
    return Wide(std::u16string_view(field, N));
  }
  TWriter& Pairs(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
    Number(pairs.size());
    for (const auto& [id, value] : pairs) Number(id).Number(value);
    return *this;
  }
  void End(std::string& out) {
    out += line_;
    out += '\n';
    line_.clear();
  }

 private:
  std::string line_;
};

void PutLine(std::string& out, const COrderItem& l) {
  TWriter w;
  w.Word("L").Number(l.serverModCount).Number(l.menuId).Wide(l.code).Wide(l.name).Number(l.sent).Number(l.kind);
  w.Number(l.quantity).Number(l.price).Number(l.sum).Number(l.current).Number(l.owner).Number(l.combo);
  w.Number(l.changeable).Number(l.value14).Number(l.seat).Number(l.nameGiven).Number(l.courseSession);
  w.Number(l.amount).Number(l.amountPaid).Number(l.value20).Number(l.value21).Number(l.posLineId);
  w.Number(l.courseCode).End(out);
}

void PutTable(std::string& out, const CTableOrder& t) {
  TWriter w;
  w.Word("T").Wide(t.name).Number(t.state).Number(t.guests).Number(t.visitId).Number(t.orderId);
  w.Number(t.storedLines).Number(t.syncedLines).Number(t.currentLine).Number(t.preCheck).Number(t.firstUnsent);
  w.Number(t.billRequested).Number(t.dueSum).Number(t.currentSeat).Number(t.changeStamp).Number(t.stampValid);
  w.Number(t.changedSinceSync).Number(t.exchangeFlag).Number(t.localNew).Number(t.total).Number(t.serverAmount);
  w.Bytes(std::string_view(t.lastUpdate, strnlen(t.lastUpdate, sizeof t.lastUpdate))).End(out);
  w.Word("S");
  for (const auto& label : t.seatLabels) w.Wide(label);
  w.End(out);
  std::string closed;
  for (bool c : t.closedSeats) closed += c ? '1' : '0';
  w.Word("C").Word(closed.empty() ? "-" : closed).End(out);
  w.Word("P").Pairs(t.dishPrices).End(out);
  w.Word("M").Pairs(t.modifierPrices).End(out);
  w.Word("X").Pairs(t.exchangePairs).End(out);
  for (const COrderItem& line : t.lines) PutLine(out, line);
}

// ---- reading ----

class TReader {
 public:
  explicit TReader(std::string_view line) {
    while (!line.empty()) {
      const std::size_t blank = line.find(' ');
      words_.push_back(line.substr(0, blank));
      line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    }
  }
  bool Ok() const { return ok_ && next_ == words_.size(); }
  std::string_view Word() {
    if (next_ >= words_.size()) {
      ok_ = false;
      return {};
    }
    return words_[next_++];
  }
  template <class T>
  TReader& Number(T& value) {
    const std::string_view w = Word();
    const auto result = std::from_chars(w.data(), w.data() + w.size(), value);
    if (w.empty() || result.ec != std::errc() || result.ptr != w.data() + w.size()) ok_ = false;
    return *this;
  }
  // Units of `digits` hexadecimal digits each ("-" for none).
  template <class Text>
  TReader& Hex(Text& out, std::size_t digits) {
    const std::string_view w = Word();
    out.clear();
    if (w == "-") return *this;
    if (w.empty() || w.size() % digits) ok_ = false;
    for (std::size_t i = 0; ok_ && i + digits <= w.size(); i += digits) {
      unsigned unit = 0;
      for (std::size_t k = 0; k < digits; ++k) unit = unit * 16 + static_cast<unsigned>(Digit(w[i + k]));
      out += static_cast<typename Text::value_type>(unit);
    }
    return *this;
  }
  TReader& Bytes(std::string& out) { return Hex(out, 2); }
  TReader& Wide(std::u16string& out) { return Hex(out, 4); }
  // A wide text into a field, which must hold it with its terminating zero.
  template <std::size_t N>
  TReader& Wide(char16_t (&field)[N]) {
    std::u16string text;
    Wide(text);
    if (text.size() >= N) ok_ = false;
    std::memset(field, 0, sizeof field);
    if (ok_) std::memcpy(field, text.data(), text.size() * sizeof(char16_t));
    return *this;
  }
  TReader& Pairs(std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
    std::size_t count = 0;
    Number(count);
    if (count > words_.size()) ok_ = false;
    for (std::size_t i = 0; ok_ && i < count; ++i) {
      std::pair<std::int32_t, std::int32_t> pair;
      Number(pair.first).Number(pair.second);
      pairs.push_back(pair);
    }
    return *this;
  }

 private:
  int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    ok_ = false;
    return 0;
  }
  std::vector<std::string_view> words_;
  std::size_t next_ = 0;
  bool ok_ = true;
};

bool Flag(std::int64_t value) { return value == 0 || value == 1; }

// A line as the writer can have written it: a known kind, flags 0 or 1, a finite sum, and no negative quantity or
// seat where the waiter made the line (the server's own lines carry whatever it listed).
bool ValidLine(const COrderItem& l) {
  return l.kind >= kItemDish && l.kind <= kItemSeparator && Flag(l.sent) && Flag(l.current) && Flag(l.combo) &&
         Flag(l.nameGiven) && (l.sent || (l.quantity >= 0 && l.seat >= 0)) && std::isfinite(l.sum);
}

// A table as the writer can have written it: one that holds unsent work, with its counts and indexes in range.
bool ValidTable(const CTableOrder& t) {
  return t.state >= 0 && t.state <= 2 && Flag(t.localNew) && HoldsUnsentWork(t) && Flag(t.stampValid) &&
         Flag(t.changedSinceSync) && Flag(t.exchangeFlag) && Flag(t.preCheck) && Flag(t.billRequested) &&
         t.guests >= 0 && t.storedLines >= 0 && t.syncedLines >= -1 && t.currentLine >= -1 && t.currentLine < t.LineCount() && t.changeStamp >= 0 &&
         t.changeStamp < kMinutesPerWeek && std::isfinite(t.total) && std::isfinite(t.serverAmount) &&
         std::all_of(t.lines.begin(), t.lines.end(), ValidLine);
}

bool ReadLine(TReader& r, COrderItem& l) {
  r.Number(l.serverModCount).Number(l.menuId).Wide(l.code).Wide(l.name).Number(l.sent).Number(l.kind);
  r.Number(l.quantity).Number(l.price).Number(l.sum).Number(l.current).Number(l.owner).Number(l.combo);
  r.Number(l.changeable).Number(l.value14).Number(l.seat).Number(l.nameGiven).Number(l.courseSession);
  r.Number(l.amount).Number(l.amountPaid).Number(l.value20).Number(l.value21).Number(l.posLineId);
  r.Number(l.courseCode);
  return r.Ok() && ValidLine(l);
}

bool ReadTable(TReader& r, CTableOrder& t) {
  r.Wide(t.name).Number(t.state).Number(t.guests).Number(t.visitId).Number(t.orderId);
  r.Number(t.storedLines).Number(t.syncedLines).Number(t.currentLine).Number(t.preCheck).Number(t.firstUnsent);
  r.Number(t.billRequested).Number(t.dueSum).Number(t.currentSeat).Number(t.changeStamp).Number(t.stampValid);
  r.Number(t.changedSinceSync).Number(t.exchangeFlag).Number(t.localNew).Number(t.total).Number(t.serverAmount);
  std::string lastUpdate;
  r.Bytes(lastUpdate);
  if (lastUpdate.size() >= sizeof t.lastUpdate) return false;
  std::memset(t.lastUpdate, 0, sizeof t.lastUpdate);
  std::memcpy(t.lastUpdate, lastUpdate.data(), lastUpdate.size());
  return r.Ok();
}

std::uint32_t Crc32(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const uInt n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n);
    bytes.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

std::string CrcLine(std::string_view body) {
  char line[32];
  std::snprintf(line, sizeof line, "%s %08x\n", kCrc.data(), static_cast<unsigned>(Crc32(body)));
  return line;
}

// The records of a file after its head, in the order the writer writes them: each table (T) with its seats (S),
// closed seats (C), prices (P, M), exchange pairs (X) and lines (L); then each unanswered pass (R) with its lines;
// then each unanswered NEWORD (N); then END.
class TDecoder {
 public:
  TDecoder(TUnsentWork& work, bool oldFormat) : work_(work), oldFormat_(oldFormat) {}

  // One record; false when it is not the one that may stand here or does not hold what the writer writes.
  bool Record(std::string_view text) {
    TReader r(text);
    const std::string_view kind = r.Word();
    if (!Take(kind, r)) return false;
    return r.Ok();
  }
  bool Ended() const { return section_ == kEnded; }
  bool TablesValid() const { return std::all_of(work_.tables.begin(), work_.tables.end(), ValidTable); }

 private:
  enum { kTables, kPasses, kNewOrders, kEnded };
  static constexpr std::string_view kTableParts = "SCPMX";

  bool Take(std::string_view kind, TReader& r) {
    if (section_ == kEnded) return false;
    // A table's parts follow it in their order before anything else.
    if (part_ < kTableParts.size()) {
      if (kind.size() != 1 || kind[0] != kTableParts[part_]) return false;
      CTableOrder& t = work_.tables.back();
      switch (kTableParts[part_++]) {
        case 'S':
          for (auto& label : t.seatLabels) r.Wide(label);
          break;
        case 'C': {
          const std::string_view flags = r.Word();
          if (flags != "-") {
            for (char c : flags) {
              if (c != '0' && c != '1') return false;
              t.closedSeats.push_back(c == '1');
            }
          }
          break;
        }
        case 'P': r.Pairs(t.dishPrices); break;
        case 'M': r.Pairs(t.modifierPrices); break;
        default: r.Pairs(t.exchangePairs); break;
      }
      return true;
    }
    if (kind == "L" && lines_) {
      COrderItem line;
      if (!ReadLine(r, line)) return false;
      lines_->push_back(line);
      return true;
    }
    lines_ = nullptr;
    if (kind == "T" && section_ == kTables) {
      work_.tables.emplace_back();
      if (!ReadTable(r, work_.tables.back())) return false;
      lines_ = &work_.tables.back().lines;
      part_ = 0;
      return true;
    }
    if (kind == "R" && section_ <= kPasses) {
      section_ = kPasses;
      CUnconfirmedLines& u = work_.unconfirmed.emplace_back();
      r.Number(u.visit).Number(u.order).Number(u.storedLines);
      lines_ = &u.lines;
      return u.storedLines >= 0;
    }
    if (kind == "N" && section_ <= kNewOrders) {
      section_ = kNewOrders;
      CUnansweredNewOrder& n = work_.newOrders.emplace_back();
      r.Bytes(n.table);
      // A file written before the orders held were kept has the table alone.
      if (!oldFormat_ || !r.Ok()) r.Pairs(n.ordersBefore);
      return true;
    }
    if (kind == kEnd) {
      section_ = kEnded;
      return true;
    }
    return false;
  }

  TUnsentWork& work_;
  bool oldFormat_;
  int section_ = kTables;
  std::size_t part_ = kTableParts.size();
  std::vector<COrderItem>* lines_ = nullptr;  // where an L record goes
};

bool Refuse(TUnsentCheck* check, std::string fault) {
  if (check) check->fault = std::move(fault);
  return false;
}

// ---- the files beside ----

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// "UNSENT7_1002.TXT" kept as "UNSENT7_1002.BAD-20261214-124500.TXT" (a number added when that is taken) in its
// folder. The name it is kept under, or empty when it could not be moved.
std::string MoveAside(const std::string& path) {
  const os::SystemTime now = os::GetDeviceLocalTime();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, ".BAD-%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  const std::size_t dot = path.rfind('.');
  const bool typed = dot != std::string::npos && dot > path.rfind('/');
  const std::string stem = typed ? path.substr(0, dot) : path;
  const std::string type = typed ? path.substr(dot) : std::string();
  for (int n = 1; n < 100; ++n) {
    const std::string aside = stem + stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + type;
    std::error_code error;
    if (std::filesystem::exists(aside, error)) continue;
    if (std::rename(path.c_str(), aside.c_str()) != 0) break;
    os::FlushFolderOf(aside);
    LogMessage("The unsent work in " + path + " cannot be read; it is kept as " + aside, LOG_LOCAL_FILES);
    return FileName(aside);
  }
  LogMessage("The unsent work in " + path + " cannot be read and could not be moved aside; it is left as it is",
             LOG_LOCAL_FILES);
  return {};
}

// The table names a damaged copy still shows: the names of its table and NEWORD records that read as names.
std::vector<std::u16string> TablesNamedIn(std::string_view text) {
  std::vector<std::u16string> names;
  const auto add = [&names](std::u16string name) {
    const bool printable = !name.empty() && name.size() < 20 &&
                           std::none_of(name.begin(), name.end(), [](char16_t c) { return c < u' '; });
    if (printable && std::find(names.begin(), names.end(), name) == names.end() && names.size() < kTableSlots)
      names.push_back(std::move(name));
  };
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    TReader r(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    const std::string_view kind = r.Word();
    if (kind == "T") {
      std::u16string name;
      r.Wide(name);
      if (r.Ok() || name.size()) add(name);
    } else if (kind == "N") {
      std::string table;
      r.Bytes(table);
      add(Utf8ToWideString(table));
    }
  }
  return names;
}

std::vector<std::u16string> TablesOf(const TUnsentWork& work) {
  std::vector<std::u16string> names;
  const auto add = [&names](std::u16string name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  for (const CTableOrder& t : work.tables) add(std::u16string(t.Name()));
  for (const CUnansweredNewOrder& n : work.newOrders) add(Utf8ToWideString(n.table));
  return names;
}

// Work from an earlier copy: what the server may have been sent since it was written is not taken as unsent. Lines
// past a table's stored count are checked against the server's view before they go again (as a lost pass's are),
// and a table whose order was not yet made looks for the order the server may have made before making one.
void MarkEarlierWork(TUnsentWork& work) {
  std::vector<std::pair<std::int32_t, std::int32_t>> held;
  for (const CTableOrder& t : work.tables)
    if (t.visitId || t.orderId) held.emplace_back(t.visitId, t.orderId);
  for (const CTableOrder& t : work.tables) {
    if (t.localNew) {
      const std::string table = NewOrderTableText(t);
      if (std::none_of(work.newOrders.begin(), work.newOrders.end(),
                       [&table](const CUnansweredNewOrder& n) { return n.table == table; }))
        work.newOrders.push_back({table, held});
      continue;
    }
    const int from = std::clamp(t.storedLines, 0, t.LineCount());
    const bool known = std::any_of(work.unconfirmed.begin(), work.unconfirmed.end(), [&t](const CUnconfirmedLines& u) {
      return u.visit == t.visitId && u.order == t.orderId;
    });
    if (t.state != 1 || known || from == t.LineCount() || (!t.visitId && !t.orderId)) continue;
    CUnconfirmedLines lines;
    lines.visit = t.visitId;
    lines.order = t.orderId;
    lines.storedLines = t.storedLines;
    lines.lines.assign(t.lines.begin() + from, t.lines.end());
    work.unconfirmed.push_back(std::move(lines));
  }
}

}  // namespace

bool HoldsUnsentWork(const CTableOrder& table) { return table.state == 1 || table.localNew; }

std::string UnsentWorkPath(std::string_view waiterCode) {
  std::u16string name = u"UNSENT7_";
  for (char c : waiterCode) name += static_cast<char16_t>(static_cast<unsigned char>(c));
  name += u".TXT";
  return os::DevicePath(std::u16string(os::kTelvraFolder) + os::SafeComponent(name, 64));
}

std::string EarlierUnsentWorkPath(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return (dot != std::string::npos && dot > path.rfind('/') ? path.substr(0, dot) : path) + ".OLD";
}

std::string NewOrderTableText(const CTableOrder& table) {
  return WithoutRequestSeparators(WideToUtf8String(table.Name().substr(0, kNewTableNameMax)));
}

std::string EncodeUnsentWork(const TUnsentWork& work) {
  std::string out;
  TWriter w;
  w.Word(kHead).Bytes(work.waiter).Word(kVersion).End(out);
  for (const CTableOrder& t : work.tables) PutTable(out, t);
  for (const CUnconfirmedLines& r : work.unconfirmed) {
    w.Word("R").Number(r.visit).Number(r.order).Number(r.storedLines).End(out);
    for (const COrderItem& line : r.lines) PutLine(out, line);
  }
  for (const CUnansweredNewOrder& n : work.newOrders) w.Word("N").Bytes(n.table).Pairs(n.ordersBefore).End(out);
  w.Word(kEnd).End(out);
  out += CrcLine(out);
  return out;
}

bool DecodeUnsentWork(std::string_view text, TUnsentWork& work, TUnsentCheck* check) {
  work = TUnsentWork();
  if (check) *check = TUnsentCheck();
  TUnsentWork read;
  // The head: the form, and the waiter the work belongs to.
  const std::size_t headEnd = text.find('\n');
  if (headEnd == std::string_view::npos) return Refuse(check, text.empty() ? "it is empty" : "it has no head");
  TReader head(text.substr(0, headEnd));
  if (head.Word() != kHead) return Refuse(check, "it is not a file of unsent work");
  head.Bytes(read.waiter);
  const bool oldFormat = head.Ok();
  if (!oldFormat && (head.Word() != kVersion || !head.Ok())) return Refuse(check, "its head is damaged");
  std::string_view body = text.substr(headEnd + 1);
  if (!oldFormat) {
    // The checksum is the last line and covers every byte before it.
    const std::size_t crcAt = text.rfind(std::string(1, '\n') + std::string(kCrc) + " ");
    if (crcAt == std::string_view::npos) return Refuse(check, "it has no checksum (cut short?)");
    if (text.substr(crcAt + 1) != CrcLine(text.substr(0, crcAt + 1)))
      return Refuse(check, "its checksum does not match its content (changed or cut short)");
    body = text.substr(headEnd + 1, crcAt + 1 - (headEnd + 1));
  }
  TDecoder decoder(read, oldFormat);
  while (!body.empty()) {
    const std::size_t lf = body.find('\n');
    if (lf == std::string_view::npos) return Refuse(check, "its last record is cut short");
    if (!decoder.Record(body.substr(0, lf))) return Refuse(check, "a record holds what no writer writes");
    body.remove_prefix(lf + 1);
  }
  if (!decoder.Ended()) return Refuse(check, "its end record is missing (cut short?)");
  if (!decoder.TablesValid()) return Refuse(check, "a table holds what no writer writes");
  if (check) check->oldFormat = oldFormat;
  work = std::move(read);
  return true;
}

bool WriteUnsentWork(const std::string& path, const TUnsentWork& work) {
  const std::string earlier = EarlierUnsentWorkPath(path);
  // What stands there now: a good copy becomes the earlier one; a copy that cannot be read is moved aside.
  std::string current;
  bool currentGood = false;
  if (ReadFile(path, current)) {
    TUnsentWork held;
    TUnsentCheck check;
    if (DecodeUnsentWork(current, held, &check) && held.waiter == work.waiter) {
      currentGood = !check.oldFormat;
    } else if (MoveAside(path).empty()) {
      return false;
    }
  }
  if (work.Empty()) {
    // The earlier copy first: a stop in between must not leave it to stand for work that is done.
    std::remove(earlier.c_str());
    std::remove(path.c_str());
    os::FlushFolderOf(path);
    return true;
  }
  if (currentGood) {
    if (!WriteWholeFile(earlier, current)) std::remove(earlier.c_str());
  }
  if (!WriteWholeFile(path, EncodeUnsentWork(work))) {
    LogMessage("The unsent work of waiter " + work.waiter + " could not be written", LOG_LOCAL_FILES);
    return false;
  }
  // An earlier copy of work that stood in no file any more is no copy of this one.
  if (!currentGood) std::remove(earlier.c_str());
  return true;
}

TUnsentRead ReadUnsentWork(const std::string& path, std::string_view waiter, TUnsentWork& work) {
  work = TUnsentWork();
  TUnsentRead read;
  std::string text;
  if (!ReadFile(path, text)) return read;
  TUnsentCheck check;
  if (DecodeUnsentWork(text, work, &check) && work.waiter == waiter) {
    read.found = true;
    if (check.oldFormat) {
      LogMessage("The unsent work in " + path + " is in the form of the release before; it is written anew",
                 LOG_LOCAL_FILES);
      WriteUnsentWork(path, work);
    }
    return read;
  }
  const bool anothers = check.fault.empty();
  LogMessage("The unsent work in " + path + " cannot be read: " +
                 (anothers ? "it is waiter " + work.waiter + "'s" : check.fault),
             LOG_LOCAL_FILES);
  work = TUnsentWork();
  read.damaged = true;
  read.file = FileName(path);
  if (!anothers) read.tables = TablesNamedIn(text);
  read.keptAs = MoveAside(path);
  // The earlier copy, when it is a good one of this waiter's, stands in for it.
  const std::string earlier = EarlierUnsentWorkPath(path);
  std::string earlierText;
  if (!read.keptAs.empty() && ReadFile(earlier, earlierText)) {
    TUnsentWork earlierWork;
    if (DecodeUnsentWork(earlierText, earlierWork) && earlierWork.waiter == waiter) {
      MarkEarlierWork(earlierWork);
      work = std::move(earlierWork);
      read.found = true;
      read.fromEarlier = true;
      read.tables = TablesOf(work);
      LogMessage("The earlier copy " + earlier + " is taken in its place", LOG_LOCAL_FILES);
      // In the file's place now, so that the next save keeps it as the earlier copy again.
      WriteUnsentWork(path, work);
    } else {
      MoveAside(earlier);
    }
  }
  return read;
}

void TellUnreadableWork(const TUnsentRead& read) {
  if (!read.damaged) return;
  const std::u16string file = Utf8ToWideString(read.file);
  const std::u16string keptAs = read.keptAs.empty() ? file : Utf8ToWideString(read.keptAs);
  std::u16string tables;
  for (const std::u16string& name : read.tables) tables += (tables.empty() ? u"" : u", ") + name;
  // A box of information: the log-in goes on (an error would end it), and the waiter reads it before his tables.
  if (tables.empty()) {
    StatusShowInfo(os::WFormat(GetString(kTextUnsentUnreadable), file, keptAs));
  } else {
    StatusShowInfo(os::WFormat(GetString(read.fromEarlier ? kTextUnsentEarlierTaken : kTextUnsentUnreadableTables),
                               file, keptAs, tables));
  }
}
