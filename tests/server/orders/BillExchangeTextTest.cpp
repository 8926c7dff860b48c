// The bill exchange's texts: the record and field readers, SYNC requests read into checks, and answers written from
// orders, as tables of texts and what they must give.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "common/Datagram.h"
#include "platform/os/Paths.h"
#include "platform/os/TempDir.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/orders/BillExchange.h"
#include "server/orders/BillExchangeText.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/OrderNames.h"
#include "server/refdata/VQ7info.h"
#include "sim/handheld/SyncPayload.h"

namespace {

// A record: each field followed by a line feed, then the carriage return.
std::string R(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) out += f + "\n";
  return out + "\r";
}
// Default arguments describe a new check with no stored lines. Passing "$" as end turns it into a
// check that is ended in its own head, which Describe shows as " $" instead of " new".
std::string Header(const std::string& table, const std::string& visit = "12", const std::string& order = "1",
                   const std::string& guests = "2", const std::string& stored = "0", const std::string& end = "0",
                   const std::string& payOff = "0", const std::string& card = "0", const std::string& pre = "0") {
  // Fields in order: keyword, waiter 1002, table, visit, order, guests, stored lines, a fixed
  // mark, end, pay-off, card code and pre-check.
  return R({"TAKE CHECK", "1002", table, visit, order, guests, stored, "mark", end, payOff, card, pre});
}
// A line as the handheld writes it; a modifier carries its name, an empty field and NONE.
std::string Line(int n, const std::string& kind, int id, int qnt = 1000, int parent = 0, int seat = 1, int session = 1,
                 const std::string& name = "", const std::string& saved = "0") {
  // Fields in order: line number, kind, id, saved flag, quantity, parent, a fixed price of 450,
  // seat and session.
  std::vector<std::string> f = {std::to_string(n),
                                kind,
                                std::to_string(id),
                                saved,
                                std::to_string(qnt),
                                std::to_string(parent),
                                "450",
                                std::to_string(seat),
                                std::to_string(session)};
  // Only modifiers carry a name and an empty field. This puts their closing NONE two fields later
  // than on the other kinds.
  if (kind == "m") {
    f.push_back(name);
    f.push_back("");
  }
  f.push_back("NONE");
  return R(f);
}
// The end record that closes a check. Without it before the next head, the check is dropped (see
// CheckWithoutItsEndRecordIsDropped).
const std::string kEnd = R({"$"});

// Gives an empty string when times is zero or negative.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Gives the short kind codes Describe prints. A combo component (ComboMeal) prints as "cm" on the
// parse side, while the answer writes it as "d".
const char* KindName(DishType kind) {
  switch (kind) {
    case DishType::Bludo: return "d";
    case DishType::Modificator: return "m";
    case DishType::Divider: return "l";
    case DishType::Combo: return "c";
    case DishType::ComboMeal: return "cm";
  }
  // Reached only for a value that matches none of the listed kinds.
  return "?";
}

// One check as one text: its head, then its lines.
std::string Describe(const TNCheck& c) {
  // Builds the check's head, e.g. "1 v12 o1 g2 st3 $". The suffix is " new" while FIsNew is set
  // and " $" otherwise.
  std::string out = c.FTableNum + " v" + std::to_string(c.FVisitID) + " o" + std::to_string(c.FOrderID) + " g" +
                    std::to_string(c.FGuests) + " st" + std::to_string(c.FStoredLines) + (c.FIsNew ? " new" : " $");
  // Pay-off, card and pre-check are shown only when non-zero, so the expected strings for default
  // headers leave them out.
  if (c.FPayOff != 0) out += " pay" + std::to_string(c.FPayOff);
  if (c.FCardCode != 0) out += " card" + std::to_string(c.FCardCode);
  if (c.FPrintPreCheck != 0) out += " pre";
  // Sessions to clear are each prefixed by a comma, e.g. " del,12,34".
  if (!c.FDelSessions.empty()) {
    out += " del";
    for (int32_t s : c.FDelSessions) out += "," + std::to_string(s);
  }
  for (const TNCheckLine& l : c.FCheckLines) {
    // Each line appears as kind, id, "x" and quantity, e.g. " | d1001x1000".
    out += " | " + std::string(KindName(l.Flag)) + std::to_string(l.Shifr) + "x" + std::to_string(l.iQnt);
    // A parent appears only when it is non-zero, e.g. "^7" under combo 7.
    if (l.ParShifr != 0) out += "^" + std::to_string(l.ParShifr);
    out += "@" + std::to_string(l.Seat) + "/" + std::to_string(l.Session);
    // Only lines that carry a name show it, in single quotes and as already trimmed by the reader.
    if (!l.Name.empty()) out += " '" + l.Name + "'";
    if (l.Saved) out += " saved";
  }
  return out;
}
// Gives one Describe string per check, in the order the reader returns them. The unique_ptr owns
// the list for the length of the loop.
std::vector<std::string> Parse(const std::string& text) {
  std::vector<std::string> out;
  const std::unique_ptr<TNCheckList> checks = VQ7GetChecksFromDatagram(text);
  for (const TNCheck& c : *checks) out.push_back(Describe(c));
  return out;
}

TEST(BillExchangeRecords, RecordsEndWithACarriageReturnAndKeepTheirFirst255Bytes) {
  // Holds a 5-byte record, then 300 x's closed by "\n\r" (302 bytes), then a tail that has no
  // carriage return.
  const std::string text = "a\nb\n\r" + std::string(300, 'x') + "\n\rtail without end";
  std::string record;
  std::size_t position = 0;
  // The record that is returned keeps its closing carriage return.
  ASSERT_TRUE(GetNextRecord(text, record, position));
  EXPECT_EQ(record, "a\nb\n\r");
  ASSERT_TRUE(GetNextRecord(text, record, position));
  // The second record is cut to its first 255 bytes, so its "\n\r" falls outside the cut.
  EXPECT_EQ(record, std::string(255, 'x'));
  // The position still moves past the whole record: 5 + 302 = 307, even though only 255 bytes were
  // kept.
  EXPECT_EQ(position, 5u + 302u);
  // A tail that has no carriage return yields no record.
  EXPECT_FALSE(GetNextRecord(text, record, position));

  // getfield counts fields from 1, and each field ends at a line feed.
  EXPECT_EQ(getfield(1, "a\nb\n\r"), "a");
  EXPECT_EQ(getfield(2, "a\nb\n\r"), "b");
  EXPECT_EQ(getfield(3, "a\nb\n\r"), "") << "the carriage return belongs to no field";
  // Two line feeds in a row give an empty second field.
  EXPECT_EQ(getfield(2, "a\n\nc\n"), "");
  // Field 0 does not exist and gives an empty string.
  EXPECT_EQ(getfield(0, "a\n"), "");
}

// name labels the case in output and in the generated test name. checks lists the expected
// Describe strings in order.
struct ParseCase {
  const char* name;
  std::string request;
  std::vector<std::string> checks;
};
// gtest prints only the case name, so a failure does not dump the raw request bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class BillExchangeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BillExchangeParse, ReadsTheChecks) { EXPECT_EQ(Parse(GetParam().request), GetParam().checks); }

const std::string kCyrillic = "\xD0\x91\xD0\xB5\xD0\xB7 \xD1\x81\xD0\xBE\xD0\xBB\xD0\xB8";  // "Без соли"

// The cases pin down how lenient the reader is. A zero ends the list of sessions to clear. A card
// code is read as hex ("1A" gives 26). Pay-off 1 with a card, or a visit that is not a number,
// drops the check. Lines whose parent is the combo read as "cm". An unknown kind "x" reads as "d".
// Table names longer than 11 characters, or empty ones, are dropped. Numbers keep their leading
// digits and sign (" 3x" gives 3, "+1500" gives 1500), and unreadable numbers give 0. Case names
// must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Requests, BillExchangeParse,
    ::testing::Values(
        ParseCase{"TableWithoutLines", Header("1", "12", "1", "2", "3", "$"), {"1 v12 o1 g2 st3 $"}},
        ParseCase{"LineBeforeAnyCheckIsIgnored",
                  Line(1, "d", 1001) + Header("1", "12", "1", "2", "0") + Line(1, "d", 1002) + kEnd,
                  {"1 v12 o1 g2 st0 new | d1002x1000@1/1"}},
        ParseCase{"SessionsToClear",
                  R({"TAKE CHECK", "1", "5", "7", "2", "1", "0", "m", "$", "0", "0", "0", "12|34|"}),
                  {"5 v7 o2 g1 st0 $ del,12,34"}},
        ParseCase{"ZeroEndsTheSessionsToClear",
                  R({"TAKE CHECK", "1", "5", "7", "2", "1", "0", "m", "$", "0", "0", "0", "12|0|34|9"}),
                  {"5 v7 o2 g1 st0 $ del,12"}},
        ParseCase{"HexCardCodeWithPayOff2",
                  Header("1", "12", "1", "2", "0", "$", "2", "1A"),
                  {"1 v12 o1 g2 st0 $ pay2 card26"}},
        ParseCase{"HexCardCodeWithPayOff1DropsTheCheck",
                  Header("1", "12", "1", "2", "0", "0", "1", "1A") + Line(1, "d", 1001) + kEnd +
                      Header("2", "13", "1", "2", "0", "$"),
                  {"2 v13 o1 g2 st0 $"}},
        ParseCase{"VisitThatIsNoNumberDropsTheCheckEvenWithItsDollar",
                  Header("1", "12x", "1", "2", "0", "$") + Line(1, "d", 1001) + kEnd,
                  {}},
        ParseCase{
            "PreCheckAsked", Header("1", "12", "1", "2", "0", "0", "0", "0", "1") + kEnd, {"1 v12 o1 g2 st0 new pre"}},
        ParseCase{"ComboComponentsFollowTheirCombo",
                  Header("4") + Line(1, "c", 7) + Line(2, "d", 71, 1000, 7) + Line(3, "m", 502, 1000, 71) +
                      Line(4, "d", 72, 1000, 7) + Line(5, "d", 1001, 1000, 0) + Line(6, "d", 1002, 1000, 7) + kEnd,
                  {"4 v12 o1 g2 st0 new | c7x1000@1/1 | cm71x1000^7@1/1 | m502x1000^71@1/1 | cm72x1000^7@1/1 | "
                   "d1001x1000@1/1 | d1002x1000^7@1/1"}},
        ParseCase{"OpenModifierNamesInLatinAndCyrillicAreTrimmed",
                  Header("2") + Line(1, "d", 1001) + Line(2, "m", 502, 1000, 1001, 1, 1, "  no salt ") +
                      Line(3, "m", 501, 1000, 1001, 1, 1, " " + kCyrillic + " ") + Line(4, "m", 503) + kEnd,
                  {"2 v12 o1 g2 st0 new | d1001x1000@1/1 | m502x1000^1001@1/1 'no salt' | m501x1000^1001@1/1 '" +
                   kCyrillic + "' | m503x1000@1/1"}},
        ParseCase{"SeatsAndCourseSeparators",
                  Header("3", "12", "1", "3", "1") + Line(1, "d", 1001, 1000, 0, 1, 1, "", "1") +
                      Line(2, "l", 2, 0, 0, 0, 2) + Line(3, "d", 1002, 2000, 0, 2, 2) +
                      Line(4, "d", 1003, 500, 0, 3, 2) + Line(5, "x", 1004) + kEnd,
                  {"3 v12 o1 g3 st1 new | d1001x1000@1/1 saved | l2x0@0/2 | d1002x2000@2/2 | d1003x500@3/2 | "
                   "d1004x1000@1/1"}},
        ParseCase{
            "TableNamesOfOneToElevenCharacters",
            Header("") + kEnd + Header("ABCDEFGHIJKL") + kEnd + Header("ABCDEFGHIJK") + kEnd +
                Header("\xD0\x97\xD0\xB0\xD0\xBB\xD0\xB0\xD0\xB1\xD0\xB2") + kEnd,
            {"ABCDEFGHIJK v12 o1 g2 st0 new", "\xD0\x97\xD0\xB0\xD0\xBB\xD0\xB0\xD0\xB1\xD0\xB2 v12 o1 g2 st0 new"}},
        ParseCase{"ACyrillicTableNameOfElevenCharactersIsReadWhole",
                  Header(Repeat("\xD0\x97", 11)) + kEnd + Header(Repeat("\xD0\x97", 12)) + kEnd,
                  {Repeat("\xD0\x97", 11) + " v12 o1 g2 st0 new"}},
        ParseCase{"CheckWithoutItsEndRecordIsDropped",
                  Header("1") + Line(1, "d", 1001) + Header("2") + kEnd,
                  {"2 v12 o1 g2 st0 new"}},
        ParseCase{"LinesAfterTheEndRecordStillJoinTheCheck",
                  Header("1") + Line(1, "d", 1001) + kEnd + Line(2, "d", 1002) + kEnd,
                  {"1 v12 o1 g2 st0 new | d1001x1000@1/1 | d1002x1000@1/1"}},
        ParseCase{"RequestEndingInsideARecordKeepsTheChecksBefore",
                  Header("1", "12", "1", "2", "0", "$") + "TAKE CHECK\n1\n2\n13",
                  {"1 v12 o1 g2 st0 $"}},
        ParseCase{
            "NumbersOfLinesAreReadLeniently",
            Header("1", "12", "1", " 3x", "-2") + R({"1", "d", " 1001abc", "0", "+1500", "-", "450", "x", "2"}) + kEnd,
            {"1 v12 o1 g3 st-2 new | d1001x1500@0/2"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// The list of sessions to clear is bounded by kMaxDelSessions even when the record has room for
// more entries.
TEST(BillExchangeParse, TheSessionsToClearAreBoundedByTheirList) {
  // 105 one-digit sessions still fit the record's 255 bytes.
  std::string sessions;
  // The values run 2, 3, …, 9, 1 and repeat, and never reach 0, which would end the list early.
  for (int i = 1; i <= 105; ++i) sessions += std::to_string(i % 9 + 1) + "|";
  const auto checks =
      VQ7GetChecksFromDatagram(R({"TAKE CHECK", "1", "5", "7", "2", "1", "0", "m", "$", "0", "0", "0", sessions}));
  ASSERT_EQ(checks->Count(), 1);
  ASSERT_EQ(checks->First()->FDelSessions.size(), kMaxDelSessions);
  // The pattern puts 1 at every ninth position, and the last kept entry must be one of those.
  EXPECT_EQ(checks->First()->FDelSessions.back(), 99 % 9 + 1);
}

TEST(BillExchangeParse, WhatTheHandheldBuildsIsReadBack) {
  handheld::TSyncTable t;
  t.name = "12";
  t.visit = 40;
  t.order = 2;
  t.guests = 2;
  t.storedLines = 1;
  // A line marked Sent reads back as saved. The separator reads as a quantity-0 line at seat 0.
  t.lines = {handheld::TSyncLine::Dish(1001, 1, 1).Sent(), handheld::TSyncLine::Separator(3, 2),
             handheld::TSyncLine::Combo(1190, 2, 2, 2000), handheld::TSyncLine::Modifier(5151, 1190, 2, 2),
             handheld::TSyncLine::Modifier(502, 1001, 1, 2, "extra " + kCyrillic)};
  // This untouched table (state 2) is sent with no lines and read as ended. Its unset visit and
  // order come back as 0.
  handheld::TSyncTable untouched;
  untouched.name = "7";
  untouched.state = 2;
  untouched.lines = {handheld::TSyncLine::Dish(1002, 0, 0).Sent()};
  const std::string payload = handheld::BuildSyncPayload({t, untouched}, "1002", true);
  EXPECT_EQ(Parse(payload),
            (std::vector<std::string>{"12 v40 o2 g2 st1 new | d1001x1000@1/1 saved | l3x0@0/2 | c1190x2000@2/2 | "
                                      "m5151x2000^1190@2/2 | m502x1000^1001@1/2 'extra " +
                                          kCyrillic + "'",
                                      "7 v0 o0 g1 st0 $"}));
  // The first pass sends no lines and no end records.
  EXPECT_EQ(handheld::BuildSyncPayload({untouched}, "1002", false).find("$\n\r"), std::string::npos);
}

// ---- the answer ----

class BillExchangeAnswer : public ::testing::Test {
 protected:
  // Settings and shared reference data are reset before and after each test, so globals that tests
  // change (price scale, bDoNotSendNullQnt, inactive menu items) do not leak into the next test.
  void SetUp() override {
    ResetSettings();
    ResetSharedRefData();
    // The answers number the orders they name, in a file of the program folder.
    os::SetProgramDir(m_dir.Dir());
    ResetOrderNumbers();
  }
  void TearDown() override {
    // Order numbers are reset while the program folder still points at the temporary directory.
    ResetOrderNumbers();
    os::SetProgramDir("");
    ResetSettings();
    ResetSharedRefData();
  }

  // Lives as long as the fixture and serves as the program folder.
  TempDir m_dir;

  static TAnswer& Order(TAnswerList& list, int visit = 40) {
    TAnswer& a = *list.Add();
    a.FCommand = TableComm::CRTB;
    a.FTable1 = a.FTable2 = "Table 12";
    a.FGuests = 2;
    a.FLastUpdate = "123456789";
    a.FVisitID = visit;
    a.FOrderID = 1;
    a.FSumToPay = 1250;
    a.LabelsNumber = 2;
    a.Labels[0] = "A";
    a.Labels[1] = "\xD0\x91";
    a.SeatClosed[1] = true;
    return a;
  }
  // UNI is set after the line is added, so the first line gets 101, the second 102, and so on.
  // Every line gets session 9 and course 2.
  static TNCheckLine& Add(TAnswer& a, DishType kind, int32_t id, int32_t qnt = 1000) {
    TNCheckLine& l = *a.FCheckLines.Add();
    l.Flag = kind;
    l.Shifr = id;
    l.iQnt = qnt;
    l.iPrice = 450;
    l.Amount = 450;
    l.Seat = 1;
    l.Session = 9;
    l.Printed = true;
    l.UNI = 100 + a.FCheckLines.Count();
    l.CourceCode = 2;
    return l;
  }
  // Uses a fixed time so the TIME record is the same on every run.
  static std::vector<handheld::TSyncRecord> Records(const TAnswerList& list) {
    return handheld::SplitSyncAnswer(VQ7CreateAnswerText(list, {2024, 3, 5, 9, 7, 0, 0}));
  }
  // Appends ":n" only to records whose second-to-last field is NUML. Records without a counter,
  // such as LBLS and CLSD, show just their keyword.
  static std::vector<std::string> Keywords(const std::vector<handheld::TSyncRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records)
      out.push_back(r.Keyword() + (r.Field(r.fields.size() - 1) == "NUML" ? ":" + r.fields.back() : ""));
    return out;
  }
};

// Even with no orders, the TIME head and the "$" end are numbered 1 and 2.
TEST_F(BillExchangeAnswer, NoOrdersGiveTheHeadAndTheEndCountedTwo) {
  EXPECT_EQ(VQ7CreateAnswerText(TAnswerList(), {2024, 3, 5, 9, 7, 0, 0}),
            "TIME\n2024\n3\n5\n9\n7\nNUML\n1\n\r$\nNUML\n2\n\r");
}

TEST_F(BillExchangeAnswer, AnOrderWithItsLabelsClosedSeatsAndLines) {
  TAnswerList list;
  TAnswer& a = Order(list);
  a.FTotal = 12.5;
  a.FPreCheck = true;
  Add(a, DishType::Bludo, 1001);
  TNCheckLine& modi = Add(a, DishType::Modificator, 502);
  modi.Name = "  no salt ";
  modi.Draft = true;
  const std::string text = VQ7CreateAnswerText(list, {2024, 3, 5, 9, 7, 0, 0});
  // Counters run across TIME, TABL, each CKLN, EOTB and "$" (1 to 6), while LBLS and CLSD carry
  // none. The modifier's padded name is written trimmed as "no salt".
  EXPECT_EQ(text,
            "TIME\n2024\n3\n5\n9\n7\nNUML\n1\n\r"
            "TABL\n40\n1\n6\nTable 12\nTable 12\n2\n123456789\n  12.500\n1250\n0\n   0.000\n1\nNUML\n2\n\r"
            "LBLS\nA|\xD0\x91|\n\r"
            "CLSD\n01\n\r"
            "CKLN\n1\nd\n1001\n0\n1000\n450\n0\n1\n\n9\n1\n0\n101\n450\n2\n1\nNUML\n3\n\r"
            "CKLN\n2\nm\n502\n0\n1000\n450\n1\n1\nno salt\n9\n0\n0\n102\n450\n2\n1\nNUML\n4\n\r"
            "EOTB\nNUML\n5\n\r"
            "$\nNUML\n6\n\r");
}

TEST_F(BillExchangeAnswer, ParentsAndFollowingLinesOfCombosDishesAndModifiers) {
  TAnswerList list;
  TAnswer& a = Order(list);
  Add(a, DishType::Combo, 1190);
  Add(a, DishType::ComboMeal, 1183);
  Add(a, DishType::Modificator, 5002);
  Add(a, DishType::ComboMeal, 1186);
  Add(a, DishType::Bludo, 1001);
  Add(a, DishType::Modificator, 502);
  Add(a, DishType::Divider, 3);
  Add(a, DishType::Modificator, 501);
  // field 3 kind, 5 parent, 8 changeable, 12 following modifier and divider lines
  std::vector<std::string> got;
  for (const auto& r : Records(list))
    if (r.Keyword() == "CKLN")
      got.push_back(r.Field(3) + r.Field(4) + "^" + r.Field(5) + " c" + r.Field(8) + " f" + r.Field(12));
  // A component's modifier takes the component (1183) as parent, but a plain dish's modifier has
  // parent 0. The "following" count covers modifiers and dividers: 1001 has 3 (502, divider 3,
  // 501). A divider is written as kind m.
  EXPECT_EQ(got, (std::vector<std::string>{"c1190^0 c0 f0", "d1183^1190 c0 f1", "m5002^1183 c0 f0", "d1186^1190 c0 f0",
                                           "d1001^0 c0 f3", "m502^0 c0 f0", "m3^0 c0 f0", "m501^0 c0 f0"}));
}

// With a scale of 100, 12345 gives 123, while 12350 and 12250 land exactly on .5 and round to the
// even 124 and 122. Paid is written unscaled.
TEST_F(BillExchangeAnswer, PricesAndAmountsGoThroughThePriceScaleHalvesToEven) {
  g_iPriceScale = 100;
  TAnswerList list;
  TAnswer& a = Order(list);
  a.FSumToPay = 12350;
  for (int64_t price : {12345, 12350, 12250}) {
    TNCheckLine& l = Add(a, DishType::Bludo, 1001);
    l.iPrice = price;
    l.Amount = price;
    l.Paid = price;
  }
  std::vector<std::string> got;
  for (const auto& r : Records(list)) {
    if (r.Keyword() == "TABL") got.push_back("to pay " + r.Field(10));
    if (r.Keyword() == "CKLN") got.push_back(r.Field(7) + " " + r.Field(15) + " paid " + r.Field(13));
  }
  EXPECT_EQ(got,
            (std::vector<std::string>{"to pay 124", "123 123 paid 12345", "124 124 paid 12350", "122 122 paid 12250"}));
}

// The zero-quantity dish 1002 is left out with its modifiers 501 and 502. The NUML counter still
// runs 3, 4 without a gap.
TEST_F(BillExchangeAnswer, DishesOfNoQuantityAreLeftOutWithTheirModifiersAndTheCounterRunsOn) {
  g_VQ7SERV.bDoNotSendNullQnt = true;
  TAnswerList list;
  TAnswer& a = Order(list);
  Add(a, DishType::Bludo, 1001);
  Add(a, DishType::Bludo, 1002, 0);
  Add(a, DishType::Modificator, 501);
  Add(a, DishType::Modificator, 502);
  Add(a, DishType::Bludo, 1003);
  EXPECT_EQ(Keywords(Records(list)),
            (std::vector<std::string>{"TIME:1", "TABL:2", "LBLS", "CLSD", "CKLN:3", "CKLN:4", "EOTB:5", "$:6"}));
  // records[5] is the second CKLN (1003). Its line number stays 5, as in the full list.
  EXPECT_EQ(Records(list)[5].Field(2), "5") << "dropped lines keep their numbers";
}

// The 240-byte name would push the record past kRecordLen, so the name is shortened until the
// record fits exactly.
TEST_F(BillExchangeAnswer, ALongNameIsCutSoTheRecordKeepsItsCounter) {
  TAnswerList list;
  TAnswer& a = Order(list);
  std::string name;
  for (int i = 0; i < 120; ++i) name += "\xD0\x96";  // 240 bytes
  Add(a, DishType::Modificator, 502).Name = name;
  Add(a, DishType::Bludo, 1001);
  const auto records = Records(list);
  EXPECT_EQ(Keywords(records),
            (std::vector<std::string>{"TIME:1", "TABL:2", "LBLS", "CLSD", "CKLN:3", "CKLN:4", "EOTB:5", "$:6"}));
  const std::string text = VQ7CreateAnswerText(list, {2024, 3, 5, 9, 7, 0, 0});
  const std::size_t start = text.find("CKLN\n1\n");
  const std::size_t end = text.find('\r', start);
  EXPECT_EQ(end - start + 1, kRecordLen) << "the whole record, its carriage return included";
  const std::string cut = records[4].Field(10);
  EXPECT_LT(cut.size(), name.size());
  EXPECT_EQ(name.rfind(cut, 0), 0u) << "only the name's tail goes, on a character boundary";
  // Every repeated unit in the name is two bytes, so an even length means no unit is split.
  EXPECT_EQ(cut.size() % 2, 0u);
}

// For a card payment, only the TIME, TABL, EOTB and "$" records are written.
TEST_F(BillExchangeAnswer, CardCommandsCarryNoLabelsSeatsOrLines) {
  TAnswerList list;
  Add(Order(list), DishType::Bludo, 1001);
  list.First()->FCommand = TableComm::CARDPAY;
  // This code is above the signed 32-bit range, and the answer prints it unsigned.
  list.First()->FCardCode = 4000000000u;
  const auto records = Records(list);
  EXPECT_EQ(Keywords(records), (std::vector<std::string>{"TIME:1", "TABL:2", "EOTB:3", "$:4"}));
  EXPECT_EQ(records[1].Field(4), "12");
  EXPECT_EQ(records[1].Field(11), "4000000000");
}

TEST_F(BillExchangeAnswer, DishesNoLongerOnSaleAreNamedFromTheMenu) {
  {
    // Menu data is shared, so the inactive list is changed only under g_vq7CS.
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TVQ7DishItem* old = g_VQ7InactiveMenuItems.Add();
    old->Sifr = 1004;
    old->Name = " Old dish ";
  }
  TAnswerList list;
  TAnswer& a = Order(list);
  Add(a, DishType::Bludo, 1004).Name = "own";
  Add(a, DishType::Bludo, 1001).Name = "own";
  std::vector<std::string> names;
  for (const auto& r : Records(list))
    if (r.Keyword() == "CKLN") names.push_back(r.Field(10));
  // The inactive menu's name, trimmed, replaces the line's own name. Dish 1001 is not in that list
  // and keeps "own".
  EXPECT_EQ(names, (std::vector<std::string>{"Old dish", "own"}));
}

TEST_F(BillExchangeAnswer, DraftTablesHaveOneGuestNoLabelsAndCombosAsModifiers) {
  TVQ7OrderList orders;
  TVQ7Order& o = *orders.Add();
  o.VisitID = 40;
  o.OrderID = 1;
  o.TableName = "Terrace twelve";
  o.TableCode = "12";
  o.LabelsNumber = 2;
  o.Labels[0] = "A";
  o.SumToPay = 900;
  for (auto [kind, id, parent] : std::initializer_list<std::tuple<char, int, int>>{
           {'c', 1190, 0}, {'d', 1183, 1190}, {'m', 5002, 1190}, {'d', 1001, 0}}) {
    TVQ7OrderItem& item = *o.OrderItems.Add();
    item.Dish = kind;
    item.Sifr = id;
    item.Parent = parent;
    item.Qnt = 1000;
  }
  TAnswerList draft;
  // The same orders are filled twice, as a draft and in full, so the two answers can be compared
  // field by field.
  FillAnswers(orders, true, draft);
  TAnswerList full;
  FillAnswers(orders, false, full);

  const auto d = Records(draft);
  ASSERT_EQ(d[1].Keyword(), "TABL");
  // Draft answers have a single guest, empty labels and "CLSD 0".
  EXPECT_EQ(d[1].Field(5), "12") << "a name longer than the table field: the table's code";
  EXPECT_EQ(d[1].Field(6), "12");
  EXPECT_EQ(d[1].Field(7), "1");
  EXPECT_EQ(d[1].Field(8), "123456789");
  EXPECT_EQ(d[2].fields, (std::vector<std::string>{"LBLS", ""}));
  EXPECT_EQ(d[3].fields, (std::vector<std::string>{"CLSD", "0"}));
  std::vector<std::string> kinds;
  for (const auto& r : d)
    if (r.Keyword() == "CKLN") kinds.push_back(r.Field(3) + r.Field(5));
  // In a draft, the combo and its modifier are written as modifiers, and every parent is cleared.
  EXPECT_EQ(kinds, (std::vector<std::string>{"m0", "d0", "m0", "d0"}));

  const auto f = Records(full);
  EXPECT_EQ(f[1].Field(7), "2");
  EXPECT_EQ(f[2].fields, (std::vector<std::string>{"LBLS", "A||"}));
  kinds.clear();
  for (const auto& r : f)
    if (r.Keyword() == "CKLN") kinds.push_back(r.Field(3) + r.Field(5));
  // In full, the component keeps the combo as its parent, and the modifier is given the component
  // 1183 before it instead of its stored parent 1190.
  EXPECT_EQ(kinds, (std::vector<std::string>{"c0", "d1190", "m1183", "d0"}));
}

TEST(BillExchangeAnswerDatagram, TheAnswerCountsNoTerminatorAndTheErrorAnswerDoes) {
  // The lengths preset in the header (3 and 77) are there to show that the answer overwrites them.
  std::vector<char> bytes(DATAGRAM_HEADER_SIZE + 4096, 0);
  TDatagramBuffer buffer(bytes.data(), bytes.size());
  buffer.Header().FullLength = DATAGRAM_HEADER_SIZE + 3;
  buffer.Header().CurrLength = 77;
  SetDatagramCommand(buffer.Header(), "SYNCDR");
  SetDatagramWaiterNum(buffer.Header(), "1002");
  TSessionRequest request(buffer, "SYNCDR", 5);

  os::SetNow({2024, 3, 5, 9, 7, 0, 0});
  ASSERT_TRUE(VQ7CreateAnswerDatagram(request, TAnswerList()));
  os::UseSystemClock();
  const std::string text = VQ7CreateAnswerText(TAnswerList(), {2024, 3, 5, 9, 7, 0, 0});
  EXPECT_EQ(std::string(buffer.Data(), text.size()), text);
  EXPECT_EQ(buffer.Header().FullLength, static_cast<int32_t>(DATAGRAM_HEADER_SIZE + text.size()));
  EXPECT_EQ(buffer.Header().CurrLength, static_cast<int32_t>(text.size()));
  // The SYNCDR request is answered as SYNC, zero-padded to seven bytes.
  EXPECT_EQ(std::string(buffer.Header().Command, 7), std::string("SYNC\0\0\0", 7));
  EXPECT_EQ(buffer.Header().Seq, DATAGRAM_SEQ_REPLY);
  EXPECT_EQ(DatagramWaiterNum(buffer.Header()), "1002");

  VQ7CreateErrorAnswer(request, "ERR:No", false);
  // For "ERR:No" (6 bytes), FullLength counts the terminator but CurrLength does not.
  EXPECT_EQ(buffer.Header().FullLength, static_cast<int32_t>(DATAGRAM_HEADER_SIZE + 7));
  EXPECT_EQ(buffer.Header().CurrLength, 6);
  EXPECT_EQ(std::string(buffer.Data()), "ERR:No");
  VQ7CreateErrorAnswer(request, "ERR: No", true);
  // With the flag set, "ERR: No" (7 bytes) plus its terminator gives 8.
  EXPECT_EQ(buffer.Header().CurrLength, 8) << "after a failed pre-check the terminator counts";
}

TEST(BillExchangeAnswerFormat, AmountsHaveThreeDecimalsInEightCharacters) {
  EXPECT_EQ(FormatAmount(12.5), "  12.500");
  EXPECT_EQ(FormatAmount(0), "   0.000");
  EXPECT_EQ(FormatAmount(-1.25), "  -1.250");
  // Values wider than eight characters are not cut.
  EXPECT_EQ(FormatAmount(123456.789), "123456.789");
}

// What the server's log says of a request's checks and of amounts the price scale cuts.
class BillExchangeLog : public BillExchangeAnswer {
 protected:
  void SetUp() override {
    BillExchangeAnswer::SetUp();
    // The log goes to the temporary folder, so Lines can read it back.
    InitLog(m_dir.File("WBX7.LOG"));
    g_LOG.bTableCheck = true;
  }
  void TearDown() override {
    // The log is closed before the base TearDown clears the program folder.
    CloseLog();
    BillExchangeAnswer::TearDown();
  }
  // The log's lines about checks, pre-checks and warnings, from their first word on (without the time stamps).
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    const std::string text = m_dir.Read("WBX7.LOG");
    // Only text ended by "\r\n" counts as a line, so an unfinished last line is skipped.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      const std::string line = text.substr(at, end - at);
      std::size_t first = std::string::npos;
      // npos is the largest value, so a word that is missing never wins the minimum. The line is
      // kept from the earliest word found.
      for (const char* word : {"Waiter ", "Check for", "PreCheck for", "Warning:"}) first = std::min(first, line.find(word));
      if (first != std::string::npos) out.push_back(line.substr(first));
    }
    return out;
  }
};

TEST_F(BillExchangeLog, TellsEachCheckAsItIsCreatedListedOrRefused) {
  g_LOG.bPrecheckPrint = true;
  const std::vector<std::string> checks =
      Parse(Header("5", "12", "1", "2", "0", "$") + Header("6") + Line(1, "d", 1001) + kEnd + Header("7", "x") +
            kEnd + Header("8", "12", "1", "2", "0", "0", "0", "zz") + kEnd +
            // Without lines and with a wrong card code, a pre-check or sessions to clear: told as created when its
            // "$" is read, then refused all the same.
            Header("9", "12", "1", "2", "0", "$", "0", "zz") + Header("10", "12", "1", "2", "0", "$", "0", "0", "x") +
            R({"TAKE CHECK", "1002", "11", "12", "1", "2", "0", "mark", "$", "0", "0", "1", "7|x|"}));
  // Table 7's visit "x" is refused before any create line. Only tables 5 and 6 come through. Table
  // 6, closed by its own end record, is logged with a full stop, and table 5 is not.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Waiter 1002: create check for table 5", "Check for table 5 was created",
                         "Waiter 1002: create check for table 6", "Check for table 6 was created.",
                         "Check for table 7 creating error",
                         // The order's numbers are good: the check is begun before its card code is found wrong.
                         "Waiter 1002: create check for table 8", "Check for table 8 creating error",
                         "Waiter 1002: create check for table 9", "Check for table 9 was created",
                         "Check for table 9 creating error",
                         "Waiter 1002: create check for table 10", "Check for table 10 was created",
                         "Check for table 10 creating error",
                         "Waiter 1002: create check for table 11", "Check for table 11 was created",
                         "PreCheck for 11", "Check for table 11 creating error"}));
  EXPECT_EQ(checks, (std::vector<std::string>{"5 v12 o1 g2 st0 $", "6 v12 o1 g2 st0 new | d1001x1000@1/1"}));
}

TEST_F(BillExchangeLog, AnAmountThePriceScaleCutsIsToldAlsoForALineTheAnswerLeavesOut) {
  g_iPriceScale = 100;
  g_VQ7SERV.bDoNotSendNullQnt = true;
  TAnswerList list;
  TAnswer& a = Order(list);
  // Zero quantity, so the line is left out of the answer, yet its amount 12345 still gets cut by
  // the price scale.
  Add(a, DishType::Bludo, 1001, 0).Amount = 12345;
  // Called only so the log gets written; the records themselves are not checked.
  Records(list);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Warning: pay amount for visit 40 was truncated"}));
}

}  // namespace
