// The file of a waiter's unconfirmed work: one record a line, values separated by blanks, texts in hexadecimal (so
// that no name a waiter types can break a record), ended by "END" so that a copy cut short is never taken.
#include "client/core/UnsentWork.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>

#include "client/core/Log.h"
#include "client/core/LocalFiles.h"
#include "platform/os/DeviceFiles.h"

namespace {

constexpr std::string_view kHead = "FRQUNSENT7";
constexpr std::string_view kEnd = "END";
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

bool ReadLine(TReader& r, COrderItem& l) {
  r.Number(l.serverModCount).Number(l.menuId).Wide(l.code).Wide(l.name).Number(l.sent).Number(l.kind);
  r.Number(l.quantity).Number(l.price).Number(l.sum).Number(l.current).Number(l.owner).Number(l.combo);
  r.Number(l.changeable).Number(l.value14).Number(l.seat).Number(l.nameGiven).Number(l.courseSession);
  r.Number(l.amount).Number(l.amountPaid).Number(l.value20).Number(l.value21).Number(l.posLineId);
  r.Number(l.courseCode);
  return r.Ok();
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
  return r.Ok() && t.guests >= 0;
}

}  // namespace

bool HoldsUnsentWork(const CTableOrder& table) { return table.state == 1 || table.localNew; }

std::string UnsentWorkPath(std::string_view waiterCode) {
  std::u16string name = u"UNSENT7_";
  for (char c : waiterCode) name += static_cast<char16_t>(static_cast<unsigned char>(c));
  name += u".TXT";
  return os::DevicePath(std::u16string(os::kTelvraFolder) + os::SafeComponent(name, 64));
}

std::string EncodeUnsentWork(const TUnsentWork& work) {
  std::string out;
  TWriter w;
  w.Word(kHead).Bytes(work.waiter).End(out);
  for (const CTableOrder& t : work.tables) PutTable(out, t);
  for (const CUnconfirmedLines& r : work.unconfirmed) {
    w.Word("R").Number(r.visit).Number(r.order).Number(r.storedLines).End(out);
    for (const COrderItem& line : r.lines) PutLine(out, line);
  }
  for (const CUnansweredNewOrder& n : work.newOrders) w.Word("N").Bytes(n.table).Pairs(n.ordersBefore).End(out);
  w.Word(kEnd).End(out);
  return out;
}

bool DecodeUnsentWork(std::string_view text, TUnsentWork& work) {
  work = TUnsentWork();
  TUnsentWork read;
  std::vector<COrderItem>* lines = nullptr;  // where an L record goes
  bool ended = false;
  bool head = false;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos || ended) return false;
    TReader r(text.substr(0, lf));
    text.remove_prefix(lf + 1);
    const std::string_view kind = r.Word();
    if (!head) {
      if (kind != kHead) return false;
      r.Bytes(read.waiter);
      head = true;
    } else if (kind == "T") {
      read.tables.emplace_back();
      if (!ReadTable(r, read.tables.back())) return false;
      lines = &read.tables.back().lines;
    } else if (kind == "S" && lines && !read.tables.empty() && lines == &read.tables.back().lines) {
      for (auto& label : read.tables.back().seatLabels) r.Wide(label);
    } else if (kind == "C" && lines && !read.tables.empty() && lines == &read.tables.back().lines) {
      const std::string_view flags = r.Word();
      std::vector<bool>& closed = read.tables.back().closedSeats;
      closed.clear();
      if (flags != "-")
        for (char c : flags) closed.push_back(c == '1');
    } else if ((kind == "P" || kind == "M" || kind == "X") && lines && !read.tables.empty() &&
               lines == &read.tables.back().lines) {
      CTableOrder& t = read.tables.back();
      r.Pairs(kind == "P" ? t.dishPrices : kind == "M" ? t.modifierPrices : t.exchangePairs);
    } else if (kind == "R") {
      read.unconfirmed.emplace_back();
      CUnconfirmedLines& u = read.unconfirmed.back();
      r.Number(u.visit).Number(u.order).Number(u.storedLines);
      lines = &u.lines;
    } else if (kind == "L" && lines) {
      COrderItem line;
      if (!ReadLine(r, line)) return false;
      lines->push_back(line);
    } else if (kind == "N") {
      read.newOrders.emplace_back();
      r.Bytes(read.newOrders.back().table);
      // A file written before the orders held were kept has the table alone.
      if (!r.Ok()) r.Pairs(read.newOrders.back().ordersBefore);
      lines = nullptr;
    } else if (kind == kEnd) {
      ended = true;
    } else {
      return false;
    }
    if (!r.Ok()) return false;
  }
  if (!ended) return false;
  work = std::move(read);
  return true;
}

bool WriteUnsentWork(const std::string& path, const TUnsentWork& work) {
  if (work.Empty()) {
    std::remove(path.c_str());
    return true;
  }
  const std::string text = EncodeUnsentWork(work);
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // On the device before it takes the old copy's place: a stop after the rename finds the whole new copy.
  written = written && ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    LogMessage("The unsent work of waiter " + work.waiter + " could not be written", LOG_LOCAL_FILES);
    return false;
  }
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool ReadUnsentWork(const std::string& path, TUnsentWork& work) {
  work = TUnsentWork();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  if (DecodeUnsentWork(text, work)) return true;
  LogMessage("The unsent work in " + path + " cannot be read and is left as it is", LOG_LOCAL_FILES);
  return false;
}
