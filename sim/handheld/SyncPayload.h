// The handheld's side of the bill exchange: the SYNC payload as the handheld builds it from its tables, and the
// answer cut into records and fields, for tests, the demo and load runs.
//
//   std::vector<handheld::TSyncTable> tables = {...};
//   request.command = "SYNC";
//   request.data = handheld::BuildSyncPayload(tables, "1002", true);   // the second pass: changed tables' lines
//   request.terminateData = false;                                      // the handheld sends no terminator
//   for (const handheld::TSyncRecord& r : handheld::SplitSyncAnswer(reply->DataText())) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace handheld {

// One line of a table's order as the handheld holds it.
struct TSyncLine {
  char kind = 'd';  // 'd' dish, 'm' modifier, 'l' course separator, 'c' combo header
  int32_t id = 0;
  bool sent = false;
  int32_t quantity = 1000;  // thousandths
  int32_t parent = 0;
  int64_t price = 0;  // hundredths
  int32_t seat = 0;
  int32_t session = 0;
  std::string name;    // a modifier's open name, UTF-8
  bool named = false;  // the modifier's name was given by the waiter

  static TSyncLine Dish(int32_t id, int32_t seat, int32_t session, int32_t quantity = 1000) {
    return Make('d', id, 0, seat, session, quantity);
  }
  static TSyncLine Combo(int32_t id, int32_t seat, int32_t session, int32_t quantity = 1000) {
    return Make('c', id, 0, seat, session, quantity);
  }
  // A modifier of the line whose item is `parent`; named by the waiter when `name` is not empty.
  static TSyncLine Modifier(int32_t id, int32_t parent, int32_t seat, int32_t session, std::string name = "") {
    TSyncLine line = Make('m', id, parent, seat, session, 1000);
    line.named = !name.empty();
    line.name = std::move(name);
    return line;
  }
  // A course separator starting the course session `session`.
  static TSyncLine Separator(int32_t course, int32_t session) { return Make('l', course, 0, 0, session, 0); }
  // The same line as the server already holds it.
  TSyncLine Sent() const {
    TSyncLine line = *this;
    line.sent = true;
    return line;
  }

 private:
  static TSyncLine Make(char kind, int32_t id, int32_t parent, int32_t seat, int32_t session, int32_t quantity) {
    TSyncLine line;
    line.kind = kind;
    line.id = id;
    line.parent = parent;
    line.seat = seat;
    line.session = session;
    line.quantity = quantity;
    return line;
  }
};

// One table of the handheld's list.
struct TSyncTable {
  std::string name;  // UTF-8
  int32_t visit = 0;
  int32_t order = 0;
  int32_t guests = 1;
  int32_t storedLines = 0;
  std::string lastUpdate;
  int state = 1;  // 1 opened or changed on the handheld, 2 as the server last sent it
  bool billRequest = false;
  std::vector<TSyncLine> lines;
};

// A UTF-8 text cut to at most n bytes, never inside a character.
inline std::string CutUtf8Bytes(std::string_view text, std::size_t n) {
  if (text.size() <= n) return std::string(text);
  std::size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// The payload of one pass: every table whose state is not 0; its lines when it asks for a bill, or when
// `changedTablesLines` is set (the second pass) and the table is not as the server sent it.
inline std::string BuildSyncPayload(const std::vector<TSyncTable>& tables, const std::string& waiter,
                                    bool changedTablesLines) {
  std::string out;
  auto field = [&out](const std::string& value) {
    out += value;
    out += '\n';
  };
  for (const TSyncTable& t : tables) {
    if (t.state == 0) continue;
    field("TAKE CHECK");
    field(waiter);
    field(CutUtf8Bytes(t.name, 20));
    field(std::to_string(t.visit));
    field(std::to_string(t.order));
    field(std::to_string(t.guests));
    field(std::to_string(t.storedLines));
    field(t.lastUpdate);
    field(t.billRequest ? "0" : t.state == 2 ? "$" : "0");
    field("0");
    field("0");
    field(t.billRequest ? "1" : "0");
    out += '\r';
    if (!t.billRequest && !(changedTablesLines && t.state != 2)) continue;
    const TSyncLine* comboHeader = nullptr;
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
      const TSyncLine& line = t.lines[i];
      if (line.kind == 'c') comboHeader = &line;
      // An unsent combo component travels with its header's quantity.
      const bool component = comboHeader != nullptr && &line != comboHeader && line.parent == comboHeader->id;
      if (!component && line.kind != 'm' && &line != comboHeader) comboHeader = nullptr;
      const int32_t quantity = component && !line.sent ? comboHeader->quantity : line.quantity;
      field(std::to_string(i + 1));
      field(std::string(1, line.kind));
      field(std::to_string(line.id));
      field(line.sent ? "1" : "0");
      field(std::to_string(quantity));
      field(std::to_string(line.parent));
      field(std::to_string(line.price));
      field(std::to_string(line.seat));
      out += std::to_string(line.session);
      if (line.kind == 'm') {
        out += '\n';
        if (line.named) out += CutUtf8Bytes(line.name, 160);
        out += '\n';
      }
      out += "\nNONE\n\r";
    }
    out += "$\n\r";
  }
  return out;
}

// One record of the answer: its fields (the texts that end with a line feed).
struct TSyncRecord {
  std::vector<std::string> fields;
  const std::string& Keyword() const { return fields.front(); }
  // Field n from 1; empty when the record has fewer.
  std::string Field(std::size_t n) const { return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string(); }
};

// The answer's records, each ended by a carriage return; fields end with a line feed.
inline std::vector<TSyncRecord> SplitSyncAnswer(std::string_view text) {
  std::vector<TSyncRecord> records;
  std::size_t start = 0;
  for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', start)) {
    std::string_view record = text.substr(start, cr - start);
    start = cr + 1;
    TSyncRecord r;
    for (std::size_t lf = record.find('\n'); lf != std::string_view::npos; lf = record.find('\n')) {
      r.fields.emplace_back(record.substr(0, lf));
      record.remove_prefix(lf + 1);
    }
    if (r.fields.empty()) r.fields.emplace_back();
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace handheld
