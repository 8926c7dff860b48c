// The records of a synchronisation answer: checked as a whole, then applied to the working table list.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "client/core/LocalFiles.h"
#include "client/core/MenuModel.h"
#include "client/core/Registration.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/Sync.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "common/TableName.h"
#include "platform/os/WideFormat.h"

namespace {

constexpr int MSG_NO_ANSWER = 69;
constexpr int MSG_NAME_CHANGED = 73;
constexpr int MSG_CARD_CHECK = 75;
constexpr int MSG_INCORRECT_TABLE = 76;
constexpr int MSG_UNKNOWN_DISH = 77;
constexpr int MSG_QUANTITY_OVERFLOW = 95;
constexpr int MSG_ALL_TABLES_BUSY = 96;
constexpr std::size_t kNameMatch = 11;
constexpr std::size_t kSeatLabelMax = 4;
constexpr int kSeatLabelSlots = 10;
constexpr std::size_t kModifierNameMax = 79;

// The state codes of a TABL record.
enum TableComm {
  OKNM = 0, CNTB = 1, CCTB = 2, CLTB = 3, NEDTB = 4, CNCCTB = 5, CRTB = 6,
  PRCH = 7, HRDCP = 8, ERRTB = 9, LCTB = 10, CARD = 11, CARDPAY = 12, QNTOUT = 13,
};

// The lines of one record, numbered from 1.
class TRecord {
 public:
  explicit TRecord(const std::string& text) : text_(text) {}
  std::string Line(int n) const {
    char line[257];
    return GetLine256(text_.c_str(), n, line) ? std::string(line) : std::string();
  }
  int Int(int n) const { return SafeAtoi(Line(n).c_str()); }
  double Real(int n) const { return std::atof(Line(n).c_str()); }
  int Numl() const { return GetNumlCount(text_.c_str()); }

 private:
  const std::string& text_;
};

struct TParser {
  CWaiterSession& s;
  CTableOrder* table = nullptr;
  int count = 0;
  bool skip = false;
  int result = 1;
  int code = 0;
  std::string lastUpdate;
  int combo = -1;  // index of the current combo header line, -1 none

  void Tabl(const TRecord& r);
  void Ckln(const TRecord& r);
  void Eotb();
  CTableOrder* CreateTable();
};

std::u16string Wide(const std::string& utf8) { return Utf8ToWideString(utf8); }

// The working list's order a TABL record stands for: the one with its key, whatever the names (a server may name
// two orders of a table alike); a record without a key (an export-mode server keeps no orders) by its name.
CTableOrder* FindListed(CTableList& list, std::int32_t visit, std::int32_t order, std::u16string_view name) {
  CTableOrder listed;
  listed.visitId = visit;
  listed.orderId = order;
  listed.SetName(name);
  return list.FindSame(listed);
}

// A name is taken when it is one the order server gives an order (it fits the table fields).
void TakeNameIfShort(CTableOrder& table, const std::u16string& name) {
  if (tablename::Fits(name)) table.SetName(name);
}

CTableOrder* TParser::CreateTable() {
  CTableList& list = *s.m_pTables;
  if (skip) return nullptr;
  for (int i = 0; i < list.Size(); ++i) {
    CTableOrder* t = list.At(i);
    if (t && t->state == 0) return t;
  }
  if (g_bDynamicTableList) {
    list.AddNew();
    return list.At(list.Size() - 1);
  }
  StatusShowInfo(GetString(MSG_ALL_TABLES_BUSY));
  result = 0;
  skip = true;
  return nullptr;
}

void TParser::Tabl(const TRecord& r) {
  code = r.Int(4);
  lastUpdate = r.Line(8);
  combo = -1;
  const std::string name = r.Line(5);
  const std::u16string wideName = Wide(name).substr(0, kNameMatch);
  const std::u16string newName = Wide(r.Line(6));
  table = FindListed(*s.m_pTables, r.Int(2), r.Int(3), wideName);
  if (table) {
    table->preCheck = r.Line(13) == "1";
    table->total = r.Real(9);
  }
  switch (code) {
    case CNTB:
      if (table) TakeNameIfShort(*table, newName);
      break;
    case CCTB:
      if (table) table->lines.clear();
      break;
    case CLTB:
      if (table) {
        table->lines.clear();
        table->state = 0;
        table->SetName(u"");
      }
      break;
    case NEDTB:
      if (table) table->Reset();
      skip = true;
      break;
    case CNCCTB:
      if (!table) break;
      StatusShowInfo(os::WFormat(GetString(MSG_NAME_CHANGED), std::u16string(table->Name()), r.Line(6)));
      TakeNameIfShort(*table, newName);
      s.m_TableNotice = newName;
      table->lines.clear();
      break;
    case CRTB:
      if (table) {
        // The handheld holds that order already: its lines are not taken twice. Another order of the same name
        // (a second order of a table) has a key of its own and is a table of its own.
        skip = true;
        break;
      }
      table = CreateTable();
      if (!table) break;
      table->Reset();
      TakeNameIfShort(*table, Wide(name));
      table->guests = r.Int(7);
      table->preCheck = r.Line(13) == "1";
      table->total = r.Real(9);
      table->visitId = r.Int(2);
      table->orderId = r.Int(3);
      table->dueSum = r.Int(10);
      break;
    case PRCH:
      if (table) table->preCheck = 1;
      break;
    case HRDCP:
      StatusShowInfo(os::WFormat(GetString(MSG_CARD_CHECK), name));
      result = 0;
      break;
    case ERRTB:
      StatusShowError(os::WFormat(GetString(MSG_INCORRECT_TABLE), name));
      result = 0;
      break;
    case LCTB:
      s.m_PrecheckTables.push_back(name);
      break;
    case CARD:
      if (table) table->Reset();
      StatusShowError(GetString(MSG_NO_ANSWER));
      break;
    case CARDPAY:
      if (table) table->Reset();
      break;
    default:
      break;
  }
}

void TParser::Eotb() {
  if (table && (code == OKNM || code == CCTB || code == CNCCTB || (code == CRTB && !skip))) {
    table->state = 2;
    skip = false;
    table->storedLines = table->LineCount();
    table->currentLine = -1;
    CopyNarrow(table->lastUpdate, sizeof table->lastUpdate, lastUpdate);
  }
  // A skipped table's lines end with its own record: the next table is read again.
  skip = false;
}

void TParser::Ckln(const TRecord& r) {
  if (!table || skip) return;
  const std::string kind = r.Line(3);
  const std::int32_t id = r.Int(4);
  const std::int32_t parent = r.Int(5);
  COrderItem line;
  line.sent = 1;
  if (kind == "d" || kind == "c") {
    const CMenuItem* dish = s.m_pMenu ? s.m_pMenu->FindItem(id) : nullptr;
    if (code == QNTOUT) {
      if (dish) {
        StatusShowError(os::WFormat(GetString(MSG_QUANTITY_OVERFLOW), WideView(dish->name), r.Int(6)));
        table->currentLine = -1;
        s.m_pExchange->NoteQuantityLimit();
      }
      return;
    }
    line.kind = kind == "c" ? kItemServerCombo : kItemDish;
    line.combo = kind == "c";
    line.menuId = id;
    line.owner = parent;
    if (dish) {
      CopyWide(line.code, 11, WideView(dish->code));
      CopyWide(line.name, 80, WideView(dish->name));
    } else {
      CopyWide(line.code, 11, u" ");
      std::u16string name = Wide(r.Line(10));
      CopyWide(line.name, 80, name.empty() ? std::u16string(GetString(MSG_UNKNOWN_DISH)) : name);
    }
    line.quantity = r.Int(6);
    line.price = r.Int(7);
    line.sum = line.quantity / 1000.0 * (line.price / 100.0);
    line.changeable = r.Line(8) == "1";
    line.seat = r.Int(9);
    line.courseSession = r.Int(11);
    line.serverModCount = r.Int(12);
    line.amountPaid = r.Int(13);
    line.posLineId = r.Int(14);
    line.amount = r.Int(15);
    line.courseCode = r.Int(16);
  } else {
    line.kind = kItemModifier;
    line.menuId = id;
    const CModifier* modifier = s.m_pMenu ? s.m_pMenu->FindModifier(id) : nullptr;
    if (modifier) {
      CopyWide(line.name, 80, u"   " + std::u16string(WideView(modifier->name).substr(0, kModifierNameMax)));
      line.price = modifier->price;
      line.quantity = r.Int(6);
      // No sum of its own, as a modifier chosen on the handheld: its price counts in its dish's sum.
    }
  }
  // A combo header gathers the prices of the lines that name it as their parent, up to the first that does not.
  if (combo >= 0 && combo < table->LineCount()) {
    COrderItem& header = table->lines[static_cast<std::size_t>(combo)];
    if (parent == header.menuId) {
      header.price += line.price;
      header.sum = header.quantity / 1000.0 * (header.price / 100.0);
    } else {
      combo = -1;
    }
  }
  table->lines.push_back(line);
  if (line.kind == kItemServerCombo) combo = table->LineCount() - 1;
}

// ---- the answer's form ----

constexpr std::size_t kRecordBytes = 512;

// What a record of each keyword holds: its fields before the counter, whether it is counted, which fields are
// whole numbers and which decimal ones, and whether it belongs inside a table.
struct TRecordForm {
  std::string_view keyword;
  int fields;
  bool counted;
  bool inTable;
  std::initializer_list<int> integers;
  std::initializer_list<int> reals;
};

const TRecordForm kRecordForms[] = {
    {"TIME", 6, true, false, {2, 3, 4, 5, 6}, {}},
    {"TOTAL", 6, true, false, {2, 3, 4, 5, 6}, {}},
    {"TABL", 13, true, false, {2, 3, 4, 7, 10, 11, 13}, {9, 12}},
    {"LBLS", 2, false, true, {}, {}},
    {"CLSD", 2, false, true, {}, {}},
    {"CKLN", 17, true, true, {2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17}, {}},
    {"EOTB", 1, true, true, {}, {}},
    {"$", 1, true, false, {}, {}},
};

// Leading blanks (the server right-aligns its decimals), a sign, digits, and with `fraction` a point and digits.
bool IsNumber(std::string_view text, bool fraction) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (text[i] == '-' || text[i] == '+') ++i;
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return false;
  if (fraction && i < text.size() && text[i] == '.') {
    const std::size_t decimals = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == decimals) return false;
  }
  return i == text.size();
}

// The fields of a record, each ended by its line feed; false when anything but the carriage return follows the
// last line feed or a zero byte stands inside.
bool SplitFields(std::string_view record, std::vector<std::string_view>& fields) {
  record.remove_suffix(1);  // the carriage return
  if (record.find('\0') != std::string_view::npos) return false;
  while (!record.empty()) {
    const std::size_t lf = record.find('\n');
    if (lf == std::string_view::npos) return false;
    fields.push_back(record.substr(0, lf));
    record.remove_prefix(lf + 1);
  }
  return !fields.empty();
}

// Whether a record has the form of its keyword; `numl` gets its counter (0 for a record that is not counted).
bool WellFormed(const std::vector<std::string_view>& f, const TRecordForm*& form, int& numl) {
  form = nullptr;
  for (const TRecordForm& candidate : kRecordForms)
    if (f[0] == candidate.keyword) form = &candidate;
  if (!form) return false;
  const std::size_t size = static_cast<std::size_t>(form->fields) + (form->counted ? 2 : 0);
  if (f.size() != size) return false;
  for (int n : form->integers)
    if (!IsNumber(f[static_cast<std::size_t>(n - 1)], false)) return false;
  for (int n : form->reals)
    if (!IsNumber(f[static_cast<std::size_t>(n - 1)], true)) return false;
  numl = 0;
  if (!form->counted) return true;
  if (f[size - 2] != "NUML" || !IsNumber(f[size - 1], false)) return false;
  numl = SafeAtoi(std::string(f[size - 1]).c_str());
  return numl > 0;
}

void WriteDebugFile(const CTableList& tables) {
  std::FILE* file = std::fopen(TempFilePath(u"READTABLES.TXT").c_str(), "wb");
  if (!file) return;
  for (int i = 0; i < tables.Size(); ++i) {
    const CTableOrder* t = tables.At(i);
    if (!t || t->state == 0) continue;
    std::fprintf(file, "Table: %s, guests %d;\n", WideToUtf8String(t->Name()).c_str(), t->guests);
    if (t->preCheck) std::fprintf(file, " precheck; \n");
    std::fprintf(file, " %d items in a check.\n", t->LineCount());
  }
  std::fclose(file);
}

}  // namespace

TSyncAnswerCheck CheckSyncAnswer(std::string_view data) {
  TSyncAnswerCheck answer;
  auto faulty = [&](std::string fault) {
    answer.good = false;
    answer.fault = std::move(fault) + " (record " + std::to_string(answer.records.size()) + ")";
    return answer;
  };
  int count = 0;
  bool inTable = false;
  while (!data.empty()) {
    const std::size_t cr = data.find('\r');
    if (cr == std::string_view::npos) return faulty("the answer ends inside a record");
    if (cr + 1 > kRecordBytes) return faulty("a record is too long");
    const std::string_view record = data.substr(0, cr + 1);
    data.remove_prefix(cr + 1);
    answer.records.emplace_back(record);
    std::vector<std::string_view> f;
    const TRecordForm* form = nullptr;
    int numl = 0;
    if (!SplitFields(record, f) || !WellFormed(f, form, numl)) return faulty("a record is not well formed");
    // A counted record out of its turn is not applied, and so stands nowhere in the answer's order.
    if (form->counted && numl != count + 1) continue;
    if (numl == 1 && form->keyword != "TIME") return faulty("the answer does not begin with its head record");
    if (form->counted) count = numl;
    if (form->inTable != inTable && form->keyword != "TIME" && form->keyword != "TOTAL")
      return faulty(inTable ? "a table is not ended" : "a table record stands outside a table");
    if (form->keyword == "TABL") {
      inTable = true;
      answer.tables.push_back(TSyncAnswerTable{SafeAtoi(std::string(f[1]).c_str()),
                                               SafeAtoi(std::string(f[2]).c_str()),
                                               SafeAtoi(std::string(f[3]).c_str()), std::string(f[4])});
    } else if (form->keyword == "EOTB") {
      inTable = false;
    } else if (form->keyword == "$") {
      answer.good = true;
      return answer;
    }
  }
  return faulty(count == 0 ? "the answer is empty" : "the answer has no end record");
}

int CWaiterSession::ParseSyncAnswer(const std::vector<std::string>& records) {
  for (int i = 0; i < m_pTables->Size(); ++i)
    if (CTableOrder* t = m_pTables->At(i)) t->preCheck = 0;
  m_PrecheckTables.clear();
  TParser p{*this, nullptr, 0, false, 1, 0, {}, -1};
  for (const std::string& text : records) {
    TRecord r(text);
    const int numl = r.Numl();
    if (numl > 0) {
      // Records arrive counted: one out of its turn is not applied.
      if (numl != p.count + 1) continue;
      p.count = numl;
    }
    const std::string keyword = r.Line(1);
    if (keyword == "TIME" || keyword == "TOTAL") {
      m_ServerTime = CServerDateTime{static_cast<std::uint16_t>(r.Int(2)), static_cast<std::uint16_t>(r.Int(3)),
                                     static_cast<std::uint16_t>(r.Int(4)), static_cast<std::uint16_t>(r.Int(5)),
                                     static_cast<std::uint16_t>(r.Int(6))};
    } else if (keyword == "TABL") {
      p.Tabl(r);
    } else if (keyword == "LBLS" && p.table) {
      std::u16string labels = Wide(r.Line(2));
      for (int seat = 0; seat < kSeatLabelSlots && !labels.empty(); ++seat) {
        std::size_t bar = labels.find(u'|');
        if (bar == std::u16string::npos) break;
        CopyWide(p.table->seatLabels[seat], kSeatLabelMax + 1, labels.substr(0, std::min(bar, kSeatLabelMax)));
        labels.erase(0, bar + 1);
      }
    } else if (keyword == "CLSD" && p.table) {
      const std::string flags = r.Line(2);
      p.table->closedSeats.assign(static_cast<std::size_t>(std::max(p.table->guests, 0)), false);
      for (std::size_t i = 0; i < p.table->closedSeats.size() && i < flags.size(); ++i)
        p.table->closedSeats[i] = flags[i] == '1';
    } else if (keyword == "EOTB") {
      p.Eotb();
    } else if (keyword == "CKLN") {
      p.Ckln(r);
    }
  }
  WriteDebugFile(*m_pTables);
  return p.result;
}
