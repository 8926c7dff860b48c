// The bill export: the export files of the bills, the kitchen display documents with their line kinds, and the
// export mode's run with a stand-in for the kitchen display library.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kitchen/display/OrderDocument.h"
#include "platform/os/Paths.h"
#include "platform/os/TempDir.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/orders/BillExport.h"
#include "server/refdata/VQ7info.h"

namespace {

// Short aliases so the line tables below stay readable; each one names exactly one DishType
// enumerator and nothing more.
constexpr DishType D = DishType::Bludo;
constexpr DishType M = DishType::Modificator;
constexpr DishType L = DishType::Divider;
constexpr DishType C = DishType::Combo;
constexpr DishType P = DishType::ComboMeal;

// One bill line as a test writes it. qnt is in thousandths of a portion, and the kitchen document
// cuts it to whole portions: 2000 gives QNT 2, 1500 gives 1 and 999 gives 0. parent 0 means no
// parent. A non-empty name becomes the line's openName in the export file.
struct TLine {
  TLine(DishType k, int32_t i, int32_t q = 1000, int32_t p = 0, std::string n = {})
      : kind(k), id(i), qnt(q), parent(p), name(std::move(n)) {}
  DishType kind;
  int32_t id;
  int32_t qnt;
  int32_t parent;
  std::string name;
};

// Appends a check to `list` and returns a reference to the element the list holds. `stored`
// becomes FStoredLines: that many leading lines count as already stored, and the export file
// writes only the lines after them. Each TLine is copied field by field: kind to Flag, id to
// Shifr, qnt to iQnt, parent to ParShifr, name to Name.
TNCheck& AddCheck(TNCheckList& list, const std::string& table, int16_t stored, const std::vector<TLine>& lines) {
  TNCheck& check = *list.Add();
  check.FTableNum = table;
  check.FStoredLines = stored;
  for (const TLine& l : lines) {
    TNCheckLine& line = *check.FCheckLines.Add();
    line.Flag = l.kind;
    line.Shifr = l.id;
    line.iQnt = l.qnt;
    line.ParShifr = l.parent;
    line.Name = l.name;
  }
  return check;
}

// What the stand-in kitchen display library was given, and how it answers.
struct TFakeLumora {
  // Every buffer SendOrder received, in call order. Each is built from the pointer and its count,
  // so the buffer need not end in a null.
  std::vector<std::string> documents;
  // What FakeSendOrder returns. With false, WriteChecksToDir logs a refusal for that table and
  // goes on with the next bill.
  bool answer = true;
  // When set, the call still records its document, then throws. So a raising call is still counted
  // in `documents`.
  bool raise = false;
  // How many callers are inside FakeSendOrder right now. `overlaps` counts the entries that found
  // another caller already there.
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
};
// SendOrder is a plain function pointer with no context argument, so FakeSendOrder reaches the
// test's state through this global. BindFake sets it and TearDown clears it.
TFakeLumora* g_fake = nullptr;

bool FakeSendOrder(const char* buffer, int32_t count) {
  // fetch_add returns the count before this caller entered, so any nonzero value means another
  // call is still running.
  if (g_fake->inside.fetch_add(1) != 0) ++g_fake->overlaps;
  // Long enough that two unguarded callers would meet in here.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  g_fake->documents.emplace_back(buffer, static_cast<std::size_t>(count));
  // The count is lowered before the optional throw, so a raised call never leaves `inside` high
  // for the calls after it.
  --g_fake->inside;
  if (g_fake->raise) throw std::runtime_error("display unit gone");
  return g_fake->answer;
}

// A program folder with its log, and a small menu: a soup whose scheme keeps "No ice" from the kitchen, fish and
// chips with a Cyrillic alternative name, a kids' combo with nuggets, and a course "2".
class BillExportTest : public ::testing::Test {
 protected:
  // The shared settings, log and reference tables are globals, so each test resets them. It then
  // fills the menu while holding g_vq7CS, the recursive mutex that guards those tables. The lock
  // is held until SetUp returns.
  void SetUp() override {
    os::SetProgramDir(m_dir.Dir());
    ResetSettings();
    InitLog(m_dir.File("WBX7.LOG"));
    ResetSharedRefData();
    // This active course gives each first session `<Course code="1"/>`. The file cases replace it
    // case by case, and an empty value leaves the Course element out.
    g_DRAFTTODO.sActiveCourseCode = "1";
    // The waiter WriteChecksToDir puts in kitchen documents. The tests pass the same "WBX" to
    // KitchenDocumentText when they compare their output with what the library received.
    g_VDU.sWaiter = "WBX";
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    // Arguments are id, code, name, alternative name, category and scheme. Category 4 comes out as
    // PrintGroup 4, and scheme 70 ties the soup to the modifier scheme added below.
    AddDish(1001, "11", "Tomato soup", "Soupe", 4, 70);
    AddDish(1037, "137", "Fish & Chips", "Фиш энд чипс", 5, 0);
    AddDish(1190, "290", "Kids <combo>", "", 6, 0);
    AddDish(1183, "283", "Kids nuggets", "", 7, 0);
    AddModifier(5002, "1", "Rare", 0);
    AddModifier(5081, "81", "No salt & pepper", 0);
    // This modifier names dish 1001. Inside a combo it stands for that dish, and the export file
    // writes `<Component id="1001"/>` for it.
    AddModifier(5101, "101", "Soup of the day", 1001);
    AddModifier(5062, "62", "No ice", 0);
    // Scheme 70 has one detail whose default, 5062, is kept from the kitchen. The default-modifier
    // test shows 5062 dropped from the kitchen document after the soup but still written in the
    // export file.
    TVQ7ModSchemeItem& scheme = *g_VQ7ModySchemes.Add();
    scheme.Ident = 70;
    scheme.IgnoreDefaultForKitchen = true;
    scheme.DetailNumber = 1;
    scheme.Detailes[0].DefaultModifier = 5062;
    // A divider line with id 900 starts a session whose Course code is "2". A divider id with no
    // course, such as 999, falls back to the active course.
    TVQ7CourceItem& course = *g_VQ7Cources.Add();
    course.Ident = 900;
    course.Code = "2";
    course.Draft = true;
  }
  // Clears g_fake first, so nothing reaches m_fake once this fixture is gone, then resets the
  // shared state SetUp filled.
  void TearDown() override {
    g_fake = nullptr;
    ResetSharedRefData();
    ResetSettings();
    CloseLog();
    os::SetProgramDir("");
  }

  // Adds one menu dish. Every dish here gets 'F' in its Dish field.
  static void AddDish(int32_t id, const char* code, const char* name, const char* alt, int32_t category,
                      int32_t scheme) {
    TVQ7DishItem& dish = *g_VQ7Menu.Add();
    dish.Sifr = id;
    dish.Code = code;
    dish.Name = name;
    dish.AltName = alt;
    dish.DishCateg = category;
    dish.ModScheme = scheme;
    dish.Dish = 'F';
  }
  static void AddModifier(int32_t id, const char* code, const char* name, int32_t dish) {
    TVQ7ModItem& modifier = *g_VQ7Mody.Add();
    modifier.Sifr = id;
    modifier.Code = code;
    modifier.Name = name;
    modifier.Dish = dish;
  }

  // Binds the stand-in library as the settings would bind Lumora.
  void BindFake(int32_t VDUID = 3) {
    g_fake = &m_fake;
    g_VDU.VDUID = VDUID;
    g_VDU.SendOrder = FakeSendOrder;
  }

  // Reads the whole log each time, so a search also matches lines written by earlier calls in the
  // same test.
  std::string Log() const { return m_dir.Read("WBX7.LOG"); }

  // The program folder for the test. Relative export settings and the log file resolve into it.
  TempDir m_dir;
  TFakeLumora m_fake;
};

// Wraps session text in the XML declaration and the Order element, with the CRLF line ends the
// export file uses.
std::string ExportFile(const std::string& sessions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Order>\r\n" + sessions + "</Order>\r\n";
}

// ---- export files ----

struct TFileCase {
  // Names the case in the trace output.
  const char* what;
  // How many leading lines count as stored and are left out of the sessions.
  int16_t stored;
  std::vector<TLine> lines;
  std::string sessions;
  // The active course for the case. An empty string gives a first session with no Course element.
  const char* activeCourse = "1";
};

TEST_F(BillExportTest, ExportFilesFollowTheCourseSessionsOfTheNewLines) {
  const std::vector<TFileCase> cases = {
      {"a dish of two portions with a modifier", 0, {{D, 1001, 2000}, {M, 5002}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Dish id=\"1001\" quantity = \"2000\">\r\n<Modi id=\"5002\"/></Dish>\r\n"
       "</Session>\r\n"},
      {"a dish closed by the next one has no line break", 0, {{D, 1001}, {D, 1037, 1500}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Dish id=\"1001\" quantity = \"1000\">\r\n</Dish>"
       "<Dish id=\"1037\" quantity = \"1500\">\r\n</Dish>\r\n</Session>\r\n"},
      {"a divider begins a session of its course", 0, {{D, 1001}, {L, 900}, {D, 1037}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Dish id=\"1001\" quantity = \"1000\">\r\n</Dish>\r\n</Session>\r\n"
       "<Session>\r\n<Course code=\"2\"/>\r\n<Dish id=\"1037\" quantity = \"1000\">\r\n</Dish>\r\n</Session>\r\n"},
      {"new lines that begin with a divider give its course to the first session", 0, {{L, 900}, {D, 1037}},
       "<Session>\r\n<Course code=\"2\"/>\r\n<Dish id=\"1037\" quantity = \"1000\">\r\n</Dish>\r\n</Session>\r\n"},
      {"a divider of an unknown course takes the active course", 0, {{D, 1001}, {L, 999}, {D, 1037}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Dish id=\"1001\" quantity = \"1000\">\r\n</Dish>\r\n</Session>\r\n"
       "<Session>\r\n<Course code=\"1\"/>\r\n<Dish id=\"1037\" quantity = \"1000\">\r\n</Dish>\r\n</Session>\r\n"},
      {"stored lines and no new ones give one empty session", 2, {{D, 1001}, {L, 900}},
       "<Session>\r\n<Course code=\"1\"/>\r\n</Session>\r\n"},
      {"a divider among the stored lines starts no session", 2, {{D, 1001}, {L, 900}, {D, 1037}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Dish id=\"1037\" quantity = \"1000\">\r\n</Dish>\r\n</Session>\r\n"},
      {"without an active course the first session has no Course", 0, {{D, 1001}},
       "<Session>\r\n<Dish id=\"1001\" quantity = \"1000\">\r\n</Dish>\r\n</Session>\r\n", ""},
      {"combo components with a parent are empty; a modifier stands for its dish", 0,
       {{C, 1190}, {P, 1183, 1000, 1190}, {M, 5101, 1000, 1190}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Combo id=\"1190\" quantity = \"1000\" >\r\n"
       "<Component id=\"1183\"/><Component id=\"1001\"/></Combo>\r\n</Session>\r\n"},
      {"a component without a parent holds the modifiers that name it", 0,
       {{C, 1190}, {M, 5101}, {M, 5081, 1000, 5101}, {M, 5002, 1000, 5101}, {D, 1037}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Combo id=\"1190\" quantity = \"1000\" >\r\n"
       "<Component id=\"1001\"><Modi id=\"5081\"/><Modi id=\"5002\"/></Component></Combo>"
       "<Dish id=\"1037\" quantity = \"1000\">\r\n</Dish>\r\n</Session>\r\n"},
      {"a modifier before any dish stands in the session", 0, {{M, 5081}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Modi id=\"5081\"/></Session>\r\n"},
      {"an open name is escaped", 0, {{D, 1001}, {M, 5081, 1000, 0, "less & \"mild\" <b>"}},
       "<Session>\r\n<Course code=\"1\"/>\r\n<Dish id=\"1001\" quantity = \"1000\">\r\n"
       "<Modi id=\"5081\" openName=\"less &amp; &quot;mild&quot; &lt;b&gt;\"/></Dish>\r\n</Session>\r\n"},
  };
  // Each case builds its own list on table "5", so checks never pile up from one case to the next.
  for (const TFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before building the text, because BillExportFileText reads this global.
    g_DRAFTTODO.sActiveCourseCode = c.activeCourse;
    TNCheckList list;
    const TNCheck& check = AddCheck(list, "5", c.stored, c.lines);
    const std::string text = BillExportFileText(check);
    EXPECT_EQ(text, ExportFile(c.sessions));
    pugi::xml_document doc;
    // Beyond the exact text, parsing with pugixml shows that the ` quantity = "…"` spacing and the
    // missing line breaks still make well-formed XML.
    EXPECT_TRUE(doc.load_string(text.c_str())) << "not well-formed";
  }
}

// ---- kitchen documents ----

TEST_F(BillExportTest, KitchenDocumentOfADishWithAModifier) {
  TNCheckList list;
  const TNCheck& check = AddCheck(list, "5", 0, {{D, 1001, 2000}, {M, 5002}});
  // The arguments are VDUID 3, waiter "WBX" and combo-title setting 1. Worked: 2000 gives QNT 2.
  // Modifier 5002 takes PrintGroup 4 from the soup before it, and its empty AltDishName is still
  // written. UnitNum is 61 in every document these tests read.
  EXPECT_EQ(KitchenDocumentText(check, 3, "WBX", 1),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SENDING_ORDERS><ORDER><VDUID>3</VDUID>"
            "<StartSession>5</StartSession><ExtraOrderID>5</ExtraOrderID><UnitNum>61</UnitNum><Waiter>WBX</Waiter>"
            "<DISHES><DISH><DishFlag>cltDishLine</DishFlag><QNT>2</QNT><DishSifr>1001</DishSifr><DishCode>11</DishCode>"
            "<DishName>Tomato soup</DishName><AltDishName>Soupe</AltDishName><PrintGroup>4</PrintGroup></DISH>"
            "<DISH><DishFlag>cltModi</DishFlag><QNT>1</QNT><DishSifr>5002</DishSifr><DishCode>1</DishCode>"
            "<DishName>Rare</DishName><AltDishName></AltDishName><PrintGroup>4</PrintGroup></DISH>"
            "</DISHES></ORDER></SENDING_ORDERS>");
}

struct TDishSeen {
  // "-" and an empty qnt show up for the combo line under setting 3, where the DISH has neither
  // DishFlag nor QNT.
  std::string flag;  // "-" when the DISH has no DishFlag
  std::string qnt;
  std::string sifr;
  bool operator==(const TDishSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TDishSeen& d) {
  return out << "{" << d.flag << " " << d.qnt << " " << d.sifr << "}";
}

// Parses a kitchen document and reads each DISH's flag, QNT and DishSifr in order. pugixml gives
// "" for a missing child, which yields the empty qnt.
std::vector<TDishSeen> DishesOf(const std::string& document) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(document.c_str())) << document;
  std::vector<TDishSeen> dishes;
  for (const pugi::xml_node dish : doc.child("SENDING_ORDERS").child("ORDER").child("DISHES").children("DISH")) {
    const pugi::xml_node flag = dish.child("DishFlag");
    // DishFlag and QNT must be present together or missing together.
    EXPECT_EQ(bool(flag), bool(dish.child("QNT")));
    dishes.push_back({flag ? flag.text().get() : "-", dish.child("QNT").text().get(), dish.child("DishSifr").text().get()});
  }
  return dishes;
}

// Builds one check and runs it through KitchenDocumentText under each combo-title setting from 0
// to 3. Only the combo and the lines that follow it change from setting to setting.
TEST_F(BillExportTest, LineKindsFollowTheComboTitleSetting) {
  // A dish, a modifier outside a combo, a combo of two with a component, a modifier of that component, a modifier
  // standing for a combo dish, a divider, a modifier after it, and a dish of less than a portion.
  TNCheckList list;
  const TNCheck& check = AddCheck(list, "5", 0,
                                  {{D, 1001, 1500},
                                   {M, 5002},
                                   {C, 1190, 2000},
                                   {P, 1183, 2000, 1190},
                                   {M, 5081, 1000, 1183},
                                   {M, 5101},
                                   {L, 900},
                                   {M, 5002},
                                   {D, 1037, 999}});
  struct TCase {
    uint8_t title;
    std::vector<TDishSeen> dishes;
  };
  // Setting 0 marks the combo and its part as cltComboComp and gives every line in it the combo's
  // QNT 2. Setting 1 makes the combo cltCombo, its part cltDishLine and its modifier QNT 1, and a
  // parentless modifier becomes cltComboComp. Setting 2 drops the combo line, leaving 8 DISHes.
  // Setting 3 keeps it without flag or QNT. In all four the divider is cltDishLine 1 and the 999
  // dish is QNT 0.
  const std::vector<TCase> cases = {
      {0,
       {{"cltDishLine", "1", "1001"}, {"cltModi", "1", "5002"}, {"cltComboComp", "2", "1190"},
        {"cltComboComp", "2", "1183"}, {"cltModi", "2", "5081"}, {"cltModi", "2", "5101"},
        {"cltDishLine", "1", "900"}, {"cltModi", "1", "5002"}, {"cltDishLine", "0", "1037"}}},
      {1,
       {{"cltDishLine", "1", "1001"}, {"cltModi", "1", "5002"}, {"cltCombo", "2", "1190"},
        {"cltDishLine", "2", "1183"}, {"cltModi", "1", "5081"}, {"cltComboComp", "2", "5101"},
        {"cltDishLine", "1", "900"}, {"cltModi", "1", "5002"}, {"cltDishLine", "0", "1037"}}},
      {2,
       {{"cltDishLine", "1", "1001"}, {"cltModi", "1", "5002"}, {"cltDishLine", "2", "1183"},
        {"cltModi", "1", "5081"}, {"cltDishLine", "2", "5101"}, {"cltDishLine", "1", "900"},
        {"cltModi", "1", "5002"}, {"cltDishLine", "0", "1037"}}},
      {3,
       {{"cltDishLine", "1", "1001"}, {"cltModi", "1", "5002"}, {"-", "", "1190"}, {"cltDishLine", "2", "1183"},
        {"cltModi", "1", "5081"}, {"cltDishLine", "2", "5101"}, {"cltDishLine", "1", "900"},
        {"cltModi", "1", "5002"}, {"cltDishLine", "0", "1037"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("btShowComboTitle " + std::to_string(c.title));
    EXPECT_EQ(DishesOf(KitchenDocumentText(check, 3, "WBX", c.title)), c.dishes);
  }
}

// A leading modifier gets PrintGroup 0. An unknown dish (4444) or modifier (7777) still gets a
// DISH, with empty code, name, alternative name and group. The modifier after 4444 keeps group 5
// from the fish.
TEST_F(BillExportTest, NamesComeFromTheMenuAndModifiersTakeTheirDishsPrintGroup) {
  TNCheckList list;
  // A modifier first (print group 0), fish and chips (group 5) with a modifier, a dish nobody knows, a modifier
  // after it (the group stays 5), a modifier nobody knows.
  const TNCheck& check =
      AddCheck(list, "A&B", 0, {{M, 5002}, {D, 1037}, {M, 5081}, {D, 4444}, {M, 5002}, {M, 7777}});
  // The table "A&B" and this waiter need escaping. pugixml reads them back unescaped, so the
  // checks below compare the plain text.
  const std::string document = KitchenDocumentText(check, 7, "Anna <kitchen>", 1);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(document.c_str())) << document;
  const pugi::xml_node order = doc.child("SENDING_ORDERS").child("ORDER");
  EXPECT_STREQ(order.child("VDUID").text().get(), "7");
  EXPECT_STREQ(order.child("StartSession").text().get(), "A&B");
  EXPECT_STREQ(order.child("ExtraOrderID").text().get(), "A&B");
  EXPECT_STREQ(order.child("Waiter").text().get(), "Anna <kitchen>");
  struct TNames {
    std::string code, name, alt, group;
    bool operator==(const TNames&) const = default;
  };
  std::vector<TNames> seen;
  for (const pugi::xml_node dish : order.child("DISHES").children("DISH"))
    seen.push_back({dish.child("DishCode").text().get(), dish.child("DishName").text().get(),
                    dish.child("AltDishName").text().get(), dish.child("PrintGroup").text().get()});
  const std::vector<TNames> expected = {{"1", "Rare", "", "0"},
                                        {"137", "Fish & Chips", "Фиш энд чипс", "5"},
                                        {"81", "No salt & pepper", "", "5"},
                                        {"", "", "", ""},
                                        {"1", "Rare", "", "5"},
                                        {"", "", "", ""}};
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].code, expected[i].code) << i;
    EXPECT_EQ(seen[i].name, expected[i].name) << i;
    EXPECT_EQ(seen[i].alt, expected[i].alt) << i;
    EXPECT_EQ(seen[i].group, expected[i].group) << i;
  }
}

// Default 5062 leaves the kitchen document only after the soup, whose scheme 70 ignores it. Behind
// a combo it is tested against the line its parent names, and an unknown parent falls back to the
// first line. It stays when it has no parent, follows a combo component, comes first, follows only
// modifiers, or follows the fish, whose scheme is 0.
TEST_F(BillExportTest, DefaultModifiersTheSchemeKeepsFromTheKitchenAreLeftOutOfTheDocumentOnly) {
  struct TCase {
    const char* what;
    std::vector<TLine> lines;
    std::vector<std::string> sifrs;  // the DISH elements of the document
  };
  const std::vector<TCase> cases = {
      {"after its dish", {{D, 1001}, {M, 5002}, {M, 5062}}, {"1001", "5002"}},
      {"of a dish whose scheme has no such default", {{D, 1037}, {M, 5062}}, {"1037", "5062"}},
      {"behind a combo, tested against the line its parent names", {{D, 1001}, {C, 1190}, {M, 5062, 1000, 1001}},
       {"1001", "1190"}},
      {"behind a combo, a parent not found names the first line", {{D, 1001}, {C, 1190}, {M, 5062, 1000, 4444}},
       {"1001", "1190"}},
      {"behind a combo without a parent it stays", {{D, 1001}, {C, 1190}, {M, 5062}}, {"1001", "1190", "5062"}},
      {"behind a combo component it stays", {{C, 1190}, {P, 1001, 1000, 1190}, {M, 5062, 1000, 1001}},
       {"1190", "1001", "5062"}},
      {"as the first line it stays", {{M, 5062}, {D, 1001}}, {"5062", "1001"}},
      {"after modifiers only, it stays", {{M, 5002}, {M, 5062}}, {"5002", "5062"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TNCheckList list;
    const TNCheck& check = AddCheck(list, "5", 0, c.lines);
    std::vector<std::string> sifrs;
    for (const TDishSeen& d : DishesOf(KitchenDocumentText(check, 3, "WBX", 1))) sifrs.push_back(d.sifr);
    EXPECT_EQ(sifrs, c.sifrs);
    // The export file still carries 5062 in every case; the kitchen rule never touches it.
    EXPECT_NE(BillExportFileText(check).find(" id=\"5062\"/>"), std::string::npos);
  }
}

TEST_F(BillExportTest, TheKitchenLibraryReadsTheDocumentWithItsNamesAndKinds) {
  TNCheckList list;
  const TNCheck& check = AddCheck(list, "12", 0, {{D, 1037, 2000}, {M, 5081}, {C, 1190}});
  // ReadSendingOrders reads the document as the library would, converting text into CP1251. The
  // byte strings in the checks below are that encoding of the document's Cyrillic text, and the
  // table "12" is read as the number 12.
  const std::vector<TVduOrder> orders = ReadSendingOrders(KitchenDocumentText(check, 3, "Кухня & Co", 1), "CP1251");
  ASSERT_EQ(orders.size(), 1u);
  const TVduOrder& order = orders[0];
  EXPECT_EQ(order.VDUID, 3);
  EXPECT_EQ(order.UnitNum, 61);
  EXPECT_EQ(order.StartSession, 12);
  EXPECT_EQ(order.ExtraOrderID, 12);
  EXPECT_EQ(order.Waiter, "\xCA\xF3\xF5\xED\xFF & Co");  // CP1251
  ASSERT_EQ(order.Dishes.size(), 3u);
  EXPECT_EQ(order.Dishes[0].DishFlag, 1);  // cltDishLine
  EXPECT_EQ(order.Dishes[0].QNT, 2.0);
  EXPECT_EQ(order.Dishes[0].DishCode, 137);
  EXPECT_EQ(order.Dishes[0].DishName, "Fish & Chips");
  EXPECT_EQ(order.Dishes[0].AltDishName, "\xD4\xE8\xF8 \xFD\xED\xE4 \xF7\xE8\xEF\xF1");
  EXPECT_EQ(order.Dishes[0].PrintGroup, 5);
  EXPECT_EQ(order.Dishes[1].DishFlag, 0);  // cltModi
  EXPECT_EQ(order.Dishes[1].DishName, "No salt & pepper");
  EXPECT_EQ(order.Dishes[2].DishFlag, 3);  // cltCombo
}

// ---- the export mode's run ----

TEST_F(BillExportTest, WithoutTheKitchenLibraryOnlyTheExportFilesAreWritten) {
  // The VDU log is on, but no SendOrder is bound, so no _VDU copy may appear.
  g_LOG.bVDU = true;
  TNCheckList list;
  AddCheck(list, "5", 0, {{D, 1001}});
  // A table code holding "../" stays one file name inside the folder: "../7" becomes "_._7.xml",
  // and nothing lands outside it.
  AddCheck(list, "../7", 0, {{D, 1037}});
  std::string error;
  // "Bills\\" is a Windows-style relative setting, and the files land under the program folder.
  ASSERT_TRUE(WriteChecksToDir(list, "Bills\\", error)) << error;
  EXPECT_EQ(m_dir.Read("Bills/5.xml"), BillExportFileText(*list.GetItem(0)));
  // The table code is one file name in the folder, whatever it holds.
  EXPECT_EQ(m_dir.Read("Bills/_._7.xml"), BillExportFileText(*list.GetItem(1)));
  EXPECT_FALSE(m_dir.Exists("Bills/5_VDU.xml"));
  EXPECT_FALSE(m_dir.Exists("7.xml"));
}

// With the VDU log on, each kitchen document is also saved as <table>_VDU.xml, byte for byte what
// the library got.
TEST_F(BillExportTest, EachCheckGoesToTheKitchenWithACopyWhenTheVduLogIsOn) {
  BindFake();
  g_LOG.bVDU = true;
  TNCheckList list;
  AddCheck(list, "5", 0, {{D, 1001, 2000}, {M, 5002}});
  // Check 6 has one stored line and is still sent.
  AddCheck(list, "6", 1, {{D, 1037}, {D, 1001}});
  std::string error;
  ASSERT_TRUE(WriteChecksToDir(list, m_dir.Dir() + "out", error)) << error;
  ASSERT_EQ(m_fake.documents.size(), 2u);
  EXPECT_EQ(m_dir.Read("out/5_VDU.xml"), m_fake.documents[0]);
  EXPECT_EQ(m_dir.Read("out/6_VDU.xml"), m_fake.documents[1]);
  // WriteChecksToDir builds its documents with combo-title setting 0 and the waiter from g_VDU.
  EXPECT_EQ(m_fake.documents[1], KitchenDocumentText(*list.GetItem(1), 3, "WBX", 0));
  EXPECT_TRUE(m_dir.Exists("out/5.xml"));
  EXPECT_TRUE(m_dir.Exists("out/6.xml"));

  // With the log off, the second run sends both bills again, making 4 documents, but no copy is
  // rewritten.
  g_LOG.bVDU = false;
  std::filesystem::remove(m_dir.File("out/5_VDU.xml"));
  ASSERT_TRUE(WriteChecksToDir(list, m_dir.Dir() + "out", error)) << error;
  EXPECT_EQ(m_fake.documents.size(), 4u);
  EXPECT_FALSE(m_dir.Exists("out/5_VDU.xml"));
}

// Table 5 has no lines. Its export file is still written, but only table 6 reaches the library.
TEST_F(BillExportTest, ABillWithoutLinesGivesTheKitchenNoEmptyOrder) {
  BindFake();
  TNCheckList list;
  AddCheck(list, "5", 0, {});
  AddCheck(list, "6", 0, {{D, 1037}});
  std::string error;
  ASSERT_TRUE(WriteChecksToDir(list, m_dir.Dir() + "out", error)) << error;
  ASSERT_EQ(m_fake.documents.size(), 1u);
  EXPECT_EQ(m_fake.documents[0], KitchenDocumentText(*list.GetItem(1), 3, "WBX", 0));
  EXPECT_TRUE(m_dir.Exists("out/5.xml"));
}

// The display units read the table as a number: the kitchen gets the code of the table that the bill's order name
// stands for on the hall plans, whatever digits the name holds or lacks.
TEST_F(BillExportTest, TheKitchenGetsTheCodeOfTheTableTheOrderIsNamedAfter) {
  // Two hall plans: "Main" with five tables and "Garden" with one table also named "Table 1", so
  // that name fits no single table.
  BindFake();
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    const std::vector<std::pair<const char*, const char*>> tables = {
        {"25", "Стойка"}, {"31", "Take-away"}, {"7", "Table 12"}, {"12", "Terrace 12"}, {"101", "Table 1"}};
    TVQ7HallPlanItem& main = *g_VQ7HallPlans.Add("Main", 1);
    for (const auto& [code, name] : tables) {
      // Code and Name go to the same index, and TableNumber is raised after the Name, so the five
      // tables fill indexes 0 to 4.
      main.Tables[static_cast<std::size_t>(main.TableNumber)].Code = code;
      main.Tables[static_cast<std::size_t>(main.TableNumber++)].Name = name;
    }
    TVQ7HallPlanItem& garden = *g_VQ7HallPlans.Add("Garden", 2);
    garden.Tables[0].Code = "201";
    garden.Tables[0].Name = "Table 1";
    garden.TableNumber = 1;
  }
  // A name that matches one table gives its code: "Table 12" gives 7, not 12. ".1" marks a further
  // order of the same table. A table code stands as itself. Names that match no table, or more
  // than one, go as they stand.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Стойка", "25"},       {"Take-away", "31"},
      {"Table 12", "7"},      // its digits are another table's code
      {"Terrace 12", "12"},   {"Table 12.1", "7"},  // a further order of the table
      {"25", "25"},           // an order made under the table's code
      {"201", "201"},         // one of two tables named "Table 1" goes by its code
      {"Table 1", "Table 1"}, {"Bar", "Bar"},  // names of no one table go as they stand
  };
  TNCheckList list;
  for (const auto& c : cases) AddCheck(list, c.first, 0, {{D, 1037}});
  std::string error;
  ASSERT_TRUE(WriteChecksToDir(list, m_dir.Dir() + "out", error)) << error;
  ASSERT_EQ(m_fake.documents.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(m_fake.documents[i].c_str())) << m_fake.documents[i];
    const pugi::xml_node order = doc.child("SENDING_ORDERS").child("ORDER");
    EXPECT_EQ(order.child("StartSession").text().get(), cases[i].second) << cases[i].first;
    EXPECT_EQ(order.child("ExtraOrderID").text().get(), cases[i].second) << cases[i].first;
  }
  // The bill's file keeps the order's name.
  EXPECT_TRUE(m_dir.Exists("out/Стойка.xml"));
  EXPECT_EQ(ReadSendingOrders(m_fake.documents[0], "CP1251")[0].StartSession, 25);
}

TEST_F(BillExportTest, AnExportFileThatCannotBeWrittenFailsTheExchangeAndNothingGoesToTheKitchen) {
  BindFake();
  m_dir.Write("blocked", "a file where the folder should be");
  TNCheckList list;
  AddCheck(list, "5", 0, {{D, 1001}});
  std::string error;
  // A file stands where the folder should be. The call fails with an error, logs it and sends
  // nothing.
  EXPECT_FALSE(WriteChecksToDir(list, m_dir.Dir() + "blocked", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(m_fake.documents.empty());
  EXPECT_NE(Log().find("Error: bill export"), std::string::npos) << Log();

  // A folder that exists but holds a folder where the second bill's file should be.
  std::filesystem::create_directories(m_dir.File("out/6.xml"));
  // The list now holds 5 and 6. 5.xml is written, but 6.xml is blocked by a folder, and then
  // neither bill reaches the kitchen: every file is written before any document is sent.
  AddCheck(list, "6", 0, {{D, 1037}});
  error.clear();
  EXPECT_FALSE(WriteChecksToDir(list, m_dir.Dir() + "out", error));
  EXPECT_EQ(error, "The bill of table 6 could not be written to the export folder");
  EXPECT_TRUE(m_dir.Exists("out/5.xml"));
  EXPECT_TRUE(m_fake.documents.empty());
  EXPECT_NE(Log().find("Error: bill export of table 6: "), std::string::npos) << Log();
}

// A refusal or an exception from the library is only logged. WriteChecksToDir still returns true
// and calls the library once for each bill.
TEST_F(BillExportTest, ARefusalOrAnExceptionOfTheKitchenLibraryIsLoggedAndTheNextBillStillGoes) {
  BindFake();
  TNCheckList list;
  AddCheck(list, "5", 0, {{D, 1001}});
  AddCheck(list, "6", 0, {{D, 1037}});
  std::string error;
  m_fake.answer = false;
  EXPECT_TRUE(WriteChecksToDir(list, m_dir.Dir(), error));
  EXPECT_EQ(m_fake.documents.size(), 2u);
  EXPECT_NE(Log().find("Error: Call Lumora.dll SendOrder: the kitchen displays did not get the order of table 6"),
            std::string::npos)
      << Log();

  m_fake.raise = true;
  // The exception's own message appears in the log, and both bills are still attempted: the
  // document count goes from 2 to 4.
  EXPECT_TRUE(WriteChecksToDir(list, m_dir.Dir(), error));
  EXPECT_EQ(m_fake.documents.size(), 4u);
  EXPECT_NE(Log().find("Error: Call Lumora.dll SendOrder: display unit gone"), std::string::npos) << Log();
}

// Four threads each send 10 documents, 40 in all. The fake's 2 ms sleep gives overlapping calls
// time to meet, so zero overlaps shows that SendKitchenDocument lets only one caller into the
// library at a time.
TEST_F(BillExportTest, TheKitchenLibraryIsCalledFromOneThreadAtATime) {
  BindFake();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 10; ++i) SendKitchenDocument("<SENDING_ORDERS/>", "5");
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(m_fake.documents.size(), 40u);
  EXPECT_EQ(m_fake.overlaps.load(), 0);
}

// Backslashes become slashes and the path ends in one slash. Relative settings, drive-letter
// settings and leading "..\\" resolve under the program folder: "d:Export\\Today\\" gives program
// + "Export/Today/". A Unix absolute path stays absolute: "/srv/bills/\\" gives "/srv/bills/".
TEST_F(BillExportTest, ExportFolderSettingsMapOntoThisSystem) {
  const std::string program = m_dir.Dir();
  struct TCase {
    const char* setting;
    std::string path;
  };
  const std::vector<TCase> cases = {
      {"C:\\Bills\\", program + "Bills/"},
      {"d:Export\\Today\\", program + "Export/Today/"},
      {"Bills\\", program + "Bills/"},
      {"..\\..\\Bills\\", program + "Bills/"},
      {"/srv/bills/\\", "/srv/bills/"},
      {"/srv/bills\\", "/srv/bills/"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ExportFolderPath(c.setting), c.path) << c.setting;
}

}  // namespace
