// Texts of the bill exchange for the client tests: the server's answer built record by record, the tables of a
// working list and a SYNC payload in short readable form, and a small menu in the device's \TEMP\.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "client/core/LocalFiles.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "common/Datagram.h"
#include "client/models/ModelsTestSupport.h"

namespace commandstest {

// An answer as WBX7 writes it: fields ended by a line feed, records by a carriage return, counted records with
// "NUML" and their number.
class TSyncAnswer {
 public:
  TSyncAnswer() { Counted({"TIME", "2026", "12", "13", "10", "5"}); }
  // `lastUpdate`: the last-update text, where WBX7 may put the mark of lines its journal saved.
  TSyncAnswer& Table(const std::string& name, int code, int visit, int order, int guests, bool precheck = false,
                     const std::string& lastUpdate = "123456789") {
    return Counted({"TABL", std::to_string(visit), std::to_string(order), std::to_string(code), name, name,
                    std::to_string(guests), lastUpdate, "  12.500", "1250", "0", "   0.000", precheck ? "1" : "0"});
  }
  TSyncAnswer& Labels(const std::string& labels) { return Plain({"LBLS", labels}); }
  TSyncAnswer& Closed(const std::string& flags) { return Plain({"CLSD", flags}); }
  // A line: kind "d", "c" or "m"; name (field 10) as the server writes it.
  TSyncAnswer& Line(const std::string& kind, int id, int parent, int quantity, int price, int seat = 1,
                    const std::string& name = "", int session = 1) {
    ++position_;
    return Counted({"CKLN", std::to_string(position_), kind, std::to_string(id), std::to_string(parent),
                    std::to_string(quantity), std::to_string(price), "1", std::to_string(seat), name,
                    std::to_string(session), "0", "0", std::to_string(100 + position_), "0", "0", "1"});
  }
  TSyncAnswer& EndTable() {
    position_ = 0;
    return Counted({"EOTB"});
  }
  // A record with a counter of its own choosing (out of turn).
  TSyncAnswer& Raw(std::vector<std::string> fields) { return Plain(fields); }
  std::string Text() {
    std::string text = text_;
    Record(text, {"$", "NUML", std::to_string(counter_ + 1)});
    return text;
  }
  std::vector<std::string> Records() {
    std::vector<std::string> records;
    std::string text = Text();
    for (std::size_t at = 0, cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1)
      records.push_back(text.substr(at, cr + 1 - at));
    return records;
  }

 private:
  static void Record(std::string& to, const std::vector<std::string>& fields) {
    for (const std::string& f : fields) to += f + "\n";
    to += "\r";
  }
  TSyncAnswer& Counted(std::vector<std::string> fields) {
    fields.push_back("NUML");
    fields.push_back(std::to_string(++counter_));
    Record(text_, fields);
    return *this;
  }
  TSyncAnswer& Plain(const std::vector<std::string>& fields) {
    Record(text_, fields);
    return *this;
  }
  std::string text_;
  int counter_ = 0;
  int position_ = 0;
};

// The occupied tables of a list: "name state/guests/stored[ precheck]: line, line" with lines "kind id name
// quantity x price".
inline std::vector<std::string> Summary(const CTableList& tables) {
  std::vector<std::string> out;
  for (int i = 0; i < tables.Size(); ++i) {
    const CTableOrder* t = tables.At(i);
    if (!t || t->state == 0) continue;
    std::string text = WideToUtf8String(t->Name()) + " " + std::to_string(t->state) + "/" +
                       std::to_string(t->guests) + "/" + std::to_string(t->storedLines) +
                       (t->preCheck ? " precheck" : "") + ":";
    for (const COrderItem& l : t->lines) {
      const char* kind = l.kind == kItemModifier ? "m" : l.kind == kItemServerCombo ? "c" : l.kind == 3 ? "l" : "d";
      text += std::string(" ") + kind + std::to_string(l.menuId) + " '" + WideToUtf8String(WideView(l.name)) + "' " +
              std::to_string(l.quantity) + "x" + std::to_string(l.price) + (l.sent ? "" : " new");
    }
    out.push_back(text);
  }
  return out;
}

// The data of every request of `command` among `requests` (datagrams as a server received them), in order.
inline std::vector<std::string> RequestData(const std::vector<std::vector<char>>& requests,
                                            const std::string& command) {
  std::vector<std::string> data;
  for (const std::vector<char>& bytes : requests) {
    TDatagramHeader header{};
    if (bytes.size() < sizeof header) continue;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (DatagramCommand(header) != command) continue;
    const std::size_t end = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(header.FullLength));
    data.emplace_back(bytes.data() + DATAGRAM_HEADER_SIZE, end - DATAGRAM_HEADER_SIZE);
  }
  return data;
}

// A SYNC payload in short: per table "name field9 (lines)", the lines as "kind id".
inline std::vector<std::string> PayloadSummary(const std::string& payload) {
  std::vector<std::string> out;
  std::size_t at = 0;
  auto fields = [](const std::string& record) {
    std::vector<std::string> f;
    for (std::size_t a = 0, lf; (lf = record.find('\n', a)) != std::string::npos; a = lf + 1)
      f.push_back(record.substr(a, lf - a));
    return f;
  };
  for (std::size_t cr; (cr = payload.find('\r', at)) != std::string::npos; at = cr + 1) {
    std::vector<std::string> f = fields(payload.substr(at, cr - at));
    if (f.empty()) continue;
    if (f[0] == "TAKE CHECK" && f.size() >= 12) {
      out.push_back(f[2] + " " + f[8] + " stored" + f[6] + (f[11] == "1" ? " bill" : "") + ":");
    } else if (f[0] != "$" && !out.empty() && f.size() >= 9) {
      out.back() += " " + f[1] + f[2] + (f[3] == "1" ? "s" : "") + "@" + f[7] + "q" + f[4];
    }
  }
  return out;
}

// A table the waiter holds in `slot`: as the server sent it (state 2) or changed here (state 1), with soup (1001)
// and steak (1002) lines at 4.50, sent or not; the sent ones count as stored.
inline CTableOrder& HoldTable(CTableList& tables, int slot, const std::u16string& name, int state,
                              const std::vector<std::pair<int, bool>>& dishes) {
  CTableOrder& t = *tables.At(slot);
  t.Reset();
  t.SetName(name);
  t.visitId = 10 + slot;
  t.orderId = 20 + slot;
  t.guests = 2;
  t.closedSeats.assign(2, false);
  t.state = state;
  for (auto [id, sent] : dishes) {
    COrderItem line;
    line.kind = kItemDish;
    line.menuId = id;
    line.quantity = 1000;
    line.price = 450;
    line.seat = 1;
    line.sent = sent;
    CopyWide(line.name, 80, id == 1001 ? u"Soup" : u"Steak");
    t.lines.push_back(line);
    if (sent) ++t.storedLines;
  }
  t.changedSinceSync = state == 1;
  t.RecalcSums();
  return t;
}

// A menu packet (the LMN325 answer's data): the seven section lengths, then the sections.
inline std::string MenuPacket(const std::vector<std::string>& sections) {
  std::string data;
  for (const std::string& s : sections) {
    std::int32_t length = static_cast<std::int32_t>(s.size());
    data.append(reinterpret_cast<const char*>(&length), 4);
  }
  for (const std::string& s : sections) data += s;
  return data;
}

// A small menu: soup, steak, a kids combo of fries, and the modifier "no salt" at 0.50; its menu, modifier and
// scheme files.
inline std::vector<std::string> SmallMenu() {
  using modeltest::Dish;
  return {modeltest::Menu({Dish{1001, "Soup", 'F', 0, 0, 450}, Dish{1002, "Steak", 'F', 0, 0, 1290},
                           Dish{1183, "Fries", 'F', 0, 0, 100}, Dish{1190, "Kids combo", 'F', 0, 0, 500}}),
          modeltest::Modis({{500, 0, 0, "Salt"}, {5002, 500, 0, "No salt"}}), ""};
}

// The small menu in the device's \TEMP\.
inline void WriteMenu() {
  const std::vector<std::string> files = SmallMenu();
  std::ofstream(TempFilePath(kMenuFile), std::ios::binary) << files[0];
  std::ofstream(TempFilePath(kModiFile), std::ios::binary) << files[1];
  std::ofstream(TempFilePath(kSchemeFile), std::ios::binary) << files[2];
}

}  // namespace commandstest
