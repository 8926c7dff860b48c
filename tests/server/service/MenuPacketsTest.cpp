// Menu packets: the seven sections and their lengths, the waiter's identifier list with combo dishes, the record
// limits, the archive packet and the price text of a table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ServiceTestSupport.h"
#include "server/refdata/MenuPackets.h"
#include "server/refdata/MenuRecords.h"

namespace {

using servicetest::ServiceTest;

// A packet read back: the seven section lengths and sections.
struct TPacket {
  // Filled by memcpy from the first 28 bytes of the answer, so each length is in the host's byte
  // order, in the same order as the sections that follow.
  std::array<int32_t, 7> lengths{};
  std::array<std::string, 7> sections;
};

// The answer data starts with seven 4-byte lengths and then the sections back to back in that
// order. For example, lengths {5, 3, 0, …} give section 0 as bytes 28–32 and section 1 as bytes
// 33–35.
TPacket ReadPacket(const std::string& data) {
  TPacket p;
  EXPECT_GE(data.size(), 28u);
  // Sections start right after the 7 × 4-byte length table.
  std::size_t at = 28;
  for (int i = 0; i < 7; ++i) {
    std::memcpy(&p.lengths[static_cast<std::size_t>(i)], data.data() + 4 * i, 4);
    // The running offset `at` advances by each length in turn, so one wrong length shifts every
    // later section.
    p.sections[static_cast<std::size_t>(i)] = data.substr(at, static_cast<std::size_t>(p.lengths[static_cast<std::size_t>(i)]));
    at += static_cast<std::size_t>(p.lengths[static_cast<std::size_t>(i)]);
  }
  // The offset must land exactly on the end of the data, so a length that is too short or trailing
  // bytes make the test fail.
  EXPECT_EQ(at, data.size()) << "no byte follows the sections";
  return p;
}

// The records of a menu or modifier section (each ends with a carriage return), split into their fields.
std::vector<std::vector<std::string>> Records(const std::string& section) {
  // A record ends at '\r' and each field inside it ends at '\n'. For example,
  // "1\n0\nA\n\r2\n1\nB\n\r" gives {{"1","0","A"},{"2","1","B"}}. Text after the last '\n' of a
  // record, or after the last '\r', is dropped.
  std::vector<std::vector<std::string>> records;
  std::size_t start = 0;
  // The first search starts at 0; each later one starts just past the previous '\r'.
  for (std::size_t end = section.find('\r'); end != std::string::npos; end = section.find('\r', start)) {
    std::vector<std::string> fields;
    const std::string record = section.substr(start, end - start);
    std::size_t f = 0;
    // Fields are split the same way, restarting just past each '\n'.
    for (std::size_t nl = record.find('\n'); nl != std::string::npos; nl = record.find('\n', f)) {
      fields.push_back(record.substr(f, nl - f));
      f = nl + 1;
    }
    records.push_back(fields);
    start = end + 1;
  }
  return records;
}

// Appends to the global menu, so callers hold g_vq7CS. Name, code and price (100 + sifr) come from
// sifr, so no two records look alike.
TVQ7DishItem* Dish(int32_t sifr, char kind, int32_t parent, int32_t scheme = 0) {
  TVQ7DishItem* d = g_VQ7Menu.Add();
  d->Sifr = sifr;
  d->Dish = kind;
  d->Parent = parent;
  d->ModScheme = scheme;
  d->Name = "Dish " + std::to_string(sifr);
  d->Code = std::to_string(sifr);
  d->Price = 100 + sifr;
  return d;
}

// A parent of 0 makes the item a group (Group = 1); any other parent puts it in that group. A
// non-zero dish ties the modifier to a dish, which is how a combo's scheme offers dishes.
TVQ7ModItem* Mod(int32_t sifr, int32_t parent, int32_t dish = 0) {
  TVQ7ModItem* m = g_VQ7Mody.Add();
  m->Sifr = sifr;
  m->Parent = parent;
  m->Group = parent == 0 ? 1 : 0;
  m->Dish = dish;
  m->Name = "Mod " + std::to_string(sifr);
  return m;
}

// Each group goes into the next Detailes slot as DetailNumber counts up. For example, Scheme(503,
// {700, 999}) fills slots 0 and 1 and leaves DetailNumber at 2; 999 is a group no Mod call
// creates.
void Scheme(int32_t ident, std::vector<int32_t> groups) {
  TVQ7ModSchemeItem* s = g_VQ7ModySchemes.Add();
  s->Ident = ident;
  for (const int32_t g : groups) s->Detailes[static_cast<std::size_t>(s->DetailNumber++)].ModiGroup = g;
}

class MenuPacketsTest : public ServiceTest {
 protected:
  // One waiter with code 123, the default of Packet, and one table with code 5, the one
  // TablePrices asks for.
  std::string RestaurantXml() const override {
    return R"(<Restaurant><Employees><Item Ident="1" Code="123" Name="Smith" Status="3"/></Employees>
      <Tables><Item Ident="105" Code="5" Name="Five" Status="3"/></Tables></Restaurant>)";
  }

  // The base set-up runs first, then the waiter is added, and only then is the lock taken to fill
  // the in-memory lists.
  void SetUp() override {
    ServiceTest::SetUp();
    AddWaiter(1, "123", "Smith");
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    // Folders 10 and 20; two dishes, two combos and the two dishes their schemes offer.
    Dish(10, 'T', 0);
    Dish(101, 'F', 10, 500);
    Dish(102, 'F', 10, 500);
    Dish(20, 'T', 0);
    // The combos' schemes reach dishes through their groups: 502 → group 600 → modifiers 601 (dish
    // 11) and 602 (dish 12); 503 → group 700 → 701 (dish 12) and 702 (dish 11).
    Dish(201, 'F', 20, 502)->IsCombo = true;
    Dish(202, 'F', 20, 503)->IsCombo = true;
    Dish(11, 'F', 20);
    Dish(12, 'F', 20);
    Mod(300, 0);
    Mod(301, 300);
    Mod(302, 300);
    Mod(600, 0);
    Mod(601, 600, 11);
    Mod(602, 600, 12);
    Mod(700, 0);
    Mod(701, 700, 12);
    Mod(702, 700, 11);
    Scheme(500, {300});
    Scheme(502, {600});
    Scheme(503, {700, 999});
    TVQ7CourceItem* c = g_VQ7Cources.Add();
    c->Ident = 1;
    c->Code = "1";
    c->Name = "Starter";
    g_VQ7GuestTypes.Add()->Name = "Adult";
    g_VQ7UnchngOrderTypes.Add()->Name = "Delivery";
    g_VQ7OrderVoids.Add()->Name = "Spilt";
    // Read just now: the menu answers do not reread it.
    g_VQ7Menu.FLastUpdate = RefNow();
    // The lambda captures this, so m_dishes, m_modifiers and m_priceListFails changed between
    // calls shape the next reply: failure code 9, or every listed dish at price 150 and every
    // listed modifier.
    m_sim->SetHandler("GetOrderMenu", [this](simpos::SimCommandContext& ctx) {
      if (m_priceListFails) return ctx.reply.Fail(9, "no price list");
      pugi::xml_node dishes = ctx.reply.Root().append_child("Dishes");
      for (const int64_t d : m_dishes) {
        pugi::xml_node item = dishes.append_child("Item");
        item.append_attribute("Ident") = static_cast<long long>(d);
        item.append_attribute("Price") = 150;
      }
      pugi::xml_node modifiers = ctx.reply.Root().append_child("Modifiers");
      for (const int64_t m : m_modifiers) modifiers.append_child("Item").append_attribute("Ident") = static_cast<long long>(m);
    });
  }

  // Seq is zeroed first, so the later checks for 5 show that the answer sets it. LMNU32 passes 4
  // and any other small-packet command passes 5, with 0 as the third argument.
  std::string Packet(const std::string& command, const std::string& waiter = "123") {
    TDatagramBuffer& dg = m_request.Make(command, waiter, "");
    dg.Header().Seq = 0;
    int32_t l1 = 0, l2 = 0;
    if (command == "LMNUBG")
      VQ7CreateMenuInfoBig(dg, l1, l2);
    else
      VQ7CreateMenuInfo32(command == "LMNU32" ? 4 : 5, dg, l1, 0, l2);
    EXPECT_EQ(l1, dg.Header().FullLength);
    EXPECT_EQ(l2, dg.Header().FullLength);
    return m_request.Data();
  }

  // The waiter's default list: one plain dish, one combo and one modifier.
  std::vector<int64_t> m_dishes{101, 201};
  std::vector<int64_t> m_modifiers{301};
  bool m_priceListFails = false;
};

TEST_F(MenuPacketsTest, TheWaitersPacketHoldsSevenSectionsAndTheirLengths) {
  const std::string data = Packet("LMNU32");
  const TDatagramHeader& h = m_request.Header();
  EXPECT_EQ(h.Seq, 5);
  EXPECT_EQ(h.ProtocolNo, 158);
  EXPECT_EQ(h.CurrLength, 77);
  EXPECT_EQ(DatagramCommand(h), "LMNU32");
  EXPECT_EQ(DatagramWaiterNum(h), "123");
  const TPacket p = ReadPacket(data);
  int32_t sum = 0;
  for (const int32_t l : p.lengths) sum += l;
  // 58 is the 30-byte datagram header plus the 28-byte length table.
  EXPECT_EQ(h.FullLength, 58 + sum);

  // Every folder, the listed dishes and the dishes the listed combo offers, in menu order, numbered from 1.
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  std::string menu;
  int n = 0;
  // Folders 10 and 20 always appear. 101 and 201 are listed, and 11 and 12 come in through 201's
  // scheme. 102 and 202 are left out. Only the sixth record carries the last-record flag.
  for (const int32_t sifr : {10, 101, 20, 201, 11, 12}) {
    ++n;
    AppendMenuRecord(menu, n, n == 6, *g_VQ7Menu.GetBySifr(sifr));
  }
  EXPECT_EQ(p.sections[0], menu);
  // Every modifier group and the listed modifier.
  std::string modifiers;
  n = 0;
  // Groups 300, 600 and 700 always appear; of their members only the listed 301 does.
  for (const int32_t sifr : {300, 301, 600, 700}) {
    ++n;
    AppendModiRecord(modifiers, n, n == 4, *g_VQ7Mody.GetBySifr(sifr));
  }
  EXPECT_EQ(p.sections[1], modifiers);
  EXPECT_EQ(p.sections[2], SchemeSection(g_VQ7ModySchemes));
  EXPECT_EQ(p.sections[3], CourceSection(g_VQ7Cources));
  EXPECT_EQ(p.sections[4], GuestTypeSection(g_VQ7GuestTypes));
  EXPECT_EQ(p.sections[5], OrderTypeSection(g_VQ7UnchngOrderTypes));
  EXPECT_EQ(p.sections[6], OrderVoidSection(g_VQ7OrderVoids));

  EXPECT_NE(Requests("GetOrderMenu")[0].find(R"(<VQ7CMD CMD="GetOrderMenu" StationID="15" WaiterCode="123" /></VQ7Query>)"),
            std::string::npos);
  EXPECT_NE(Requests("GetOrderMenu")[0].find(R"(encoding="UTF-8")"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(m_dir / "TMP" / "prices_array_15_123.xml"));
  // The request's dump name holds ".xml" before the dump's number, as every price request's does.
  EXPECT_TRUE(std::filesystem::exists(m_dir / "TMP" / "call_prices_array_15_123.xml0.xml"));
  EXPECT_EQ(LogCount("Enter VQ7CreateMenuInfo32"), 1);
  EXPECT_EQ(LogCount("Fill DTG32"), 1);
  EXPECT_EQ(LogCount("Leave VQ7CreateMenuInfo32"), 1);
}

// Both commands take the small-packet path with third argument 0, so choosing 4 or 5 here changes
// no byte.
TEST_F(MenuPacketsTest, Lmn325AndLmnu32AreTheSameBytes) {
  const std::string a = Packet("LMNU32");
  const int32_t lengthA = m_request.Header().FullLength;
  const std::string b = Packet("LMN325");
  EXPECT_EQ(a, b);
  EXPECT_EQ(lengthA, m_request.Header().FullLength);
}

TEST_F(MenuPacketsTest, ComboDishesJoinTheListOnce) {
  pugi::xml_document reply;
  ASSERT_TRUE(reply.load_string(
      R"(<VQ7QueryResult Status="Ok"><Dishes><Item Ident="201"/><Item Ident="202"/><Item Ident="101"/></Dishes>)"
      R"(<Modifiers><Item Ident="301"/><Item Ident="302"/></Modifiers></VQ7QueryResult>)"));
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  TWaiterMenu menu;
  // Trace: 201 adds its scheme's dishes 11 and 12. 202 offers 12 and 11 again, which are skipped,
  // then 101 follows, and 301 and 302 are the modifiers: 7 entries, of which 5 are dishes.
  EXPECT_EQ(ReadPricesArray(reply.document_element(), kPricesArrayCapacity, menu), 7);
  // 201 offers 11 and 12; 202 offers them again (not added twice).
  EXPECT_EQ(menu.Entries, (std::vector<int64_t>{201, 11, 12, 202, 101, 301, 302}));
  EXPECT_EQ(menu.DishCount, 5);

  // A full list counts only what it stored.
  EXPECT_EQ(ReadPricesArray(reply.document_element(), 2, menu), 2);
  EXPECT_EQ(menu.Entries, (std::vector<int64_t>{201, 11}));
  EXPECT_EQ(menu.DishCount, 2);
  EXPECT_FALSE(menu.HasModifiers());
  // Six entries reach the first modifier, 301, with all five dishes already stored.
  EXPECT_EQ(ReadPricesArray(reply.document_element(), 6, menu), 6);
  EXPECT_EQ(menu.DishCount, 5);
  EXPECT_EQ(menu.Entries.back(), 301);

  pugi::xml_document other;
  ASSERT_TRUE(other.load_string(R"(<VQ7QueryResult Status="Ok"><Modifiers><Item Ident="301"/></Modifiers></VQ7QueryResult>)"));
  // A reply without Dishes yields 0, even though it lists a modifier.
  EXPECT_EQ(ReadPricesArray(other.document_element(), kPricesArrayCapacity, menu), 0);
}

TEST_F(MenuPacketsTest, WithoutAPriceListOrForAnUnknownWaiterOnlyTheMenuAndModifiersAreEmpty) {
  struct Case {
    const char* name;
    bool fails;
    std::string waiter;
    int requests;
  };
  // A refused price list still costs one request; an unknown or empty waiter sends none. In every
  // case sections 0 and 1 are empty while the other lists are still sent.
  const Case cases[] = {{"price list refused", true, "123", 1}, {"unknown waiter", false, "999", 0}, {"no waiter", false, "", 0}};
  for (const Case& c : cases) {
    // Clearing the exchanges makes CountCommand count only this case's requests.
    m_sim->ClearExchanges();
    m_priceListFails = c.fails;
    const TPacket p = ReadPacket(Packet("LMNU32", c.waiter));
    EXPECT_EQ(p.lengths[0], 0) << c.name;
    EXPECT_EQ(p.lengths[1], 0) << c.name;
    EXPECT_GT(p.lengths[2], 0) << c.name;
    EXPECT_GT(p.lengths[6], 0) << c.name;
    EXPECT_EQ(CountCommand("GetOrderMenu"), c.requests) << c.name;
  }
}

TEST_F(MenuPacketsTest, WithoutAMenuTheRequestComesBack) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    // A day and a half old: the answer rereads the menu, and the POS simulator here has none.
    g_VQ7Menu.FLastUpdate = RefNow() - 1.5;
  }
  TDatagramBuffer& dg = m_request.Make("LMNU32", "123", "abc");
  // The data "abc" is kept to show that the answer leaves the request untouched.
  const std::string before = m_request.Data();
  int32_t l1 = 0, l2 = 0;
  VQ7CreateMenuInfo32(4, dg, l1, 0, l2);
  EXPECT_EQ(m_request.Data(), before);
  EXPECT_EQ(DatagramCommand(dg.Header()), "LMNU32");
  EXPECT_EQ(LogCount("Leave VQ7CreateMenuInfo32"), 1);
}

class MenuLimitsTest : public MenuPacketsTest {
 protected:
  // A menu of `dishes` dishes (no folder) and one group of `modifiers` modifiers, all on the waiter's list.
  void BigMenu(int dishes, int modifiers) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7Menu.Clear();
    g_VQ7Mody.Clear();
    m_dishes.clear();
    m_modifiers.clear();
    for (int i = 0; i < dishes; ++i) {
      Dish(10000 + i, 'F', 0);
      m_dishes.push_back(10000 + i);
    }
    Mod(50000, 0);
    for (int i = 1; i <= modifiers; ++i) {
      Mod(50000 + i, 50000);
      m_modifiers.push_back(50000 + i);
    }
  }
};

TEST_F(MenuLimitsTest, AtMost2500MenuRecordsTheLastOneFlagged) {
  struct Case {
    int dishes;
    std::size_t records;
    bool warned;
  };
  // 3000 dishes are cut to 2500 with one warning; exactly 2500 pass without one. Field 0 is the
  // record number and field 1 the last-record flag, so record 2500 has "1" and record 2499 (index
  // 2498) has "0".
  for (const Case& c : {Case{3000, 2500, true}, Case{2500, 2500, false}}) {
    BigMenu(c.dishes, 0);
    // The log accumulates across the loop, so only the rise during this case is compared.
    const int warningsBefore = LogCount("Warning: menu is too big, it has been truncated up to 2500 items.");
    const TPacket p = ReadPacket(Packet("LMNU32"));
    const auto records = Records(p.sections[0]);
    ASSERT_EQ(records.size(), c.records) << c.dishes;
    EXPECT_EQ(records.back()[0], "2500");
    EXPECT_EQ(records.back()[1], "1");
    EXPECT_EQ(records[2498][1], "0");
    EXPECT_EQ(LogCount("Warning: menu is too big, it has been truncated up to 2500 items.") - warningsBefore,
              c.warned ? 1 : 0);
  }
}

TEST_F(MenuLimitsTest, MenuAndModifierRecordsTogetherAreAtMost3500) {
  // 1500 modifiers plus their group make 1501 modifier records. 2400 menu records leave 3500 −
  // 2400 = 1100 of them, the last one flagged.
  BigMenu(2400, 1500);
  const TPacket p = ReadPacket(Packet("LMNU32"));
  EXPECT_EQ(Records(p.sections[0]).size(), 2400u);
  const auto modifiers = Records(p.sections[1]);
  ASSERT_EQ(modifiers.size(), 1100u);
  EXPECT_EQ(modifiers.back()[1], "1");
  EXPECT_EQ(LogCount("Warning: menu and modificators are too big, the modificator number has been truncated up to "
                     "1100 items."),
            1);
}

TEST_F(MenuPacketsTest, APacketLargerThanTheBufferIsCutWhereItStopsFitting) {
  // Room for the 30-byte header, the 28-byte length table and only 60 bytes of sections, far less
  // than the menu needs.
  std::vector<char> small(30 + 28 + 60, '\0');
  TDatagramBuffer dg(small.data(), small.size());
  SetDatagramCommand(dg.Header(), "LMNU32");
  SetDatagramWaiterNum(dg.Header(), "123");
  dg.Header().FullLength = 30;
  dg.Header().ProtocolNo = 158;
  int32_t l1 = 0, l2 = 0;
  VQ7CreateMenuInfo32(4, dg, l1, 0, l2);
  ASSERT_LE(dg.Header().FullLength, static_cast<int32_t>(small.size()));
  // The packet is read back from just past the header, using the length the answer wrote.
  const TPacket p = ReadPacket(std::string(small.data() + 30, static_cast<std::size_t>(dg.Header().FullLength - 30)));
  // The first records fit; the rest of the packet was cut, with a log line.
  EXPECT_GT(p.lengths[0], 0);
  EXPECT_GE(LogCount("section does not fit"), 1);
}

TEST_F(MenuPacketsTest, TheBigPacketCarriesTheArchivesAndTheFiveLists) {
  // The big menu is not enabled: no archives, empty sections.
  TPacket p = ReadPacket(Packet("LMNUBG"));
  EXPECT_EQ(p.lengths[0], 0);
  EXPECT_EQ(p.lengths[1], 0);
  EXPECT_GT(p.lengths[2], 0);
  EXPECT_EQ(CountCommand("GetOrderMenu"), 0);
  EXPECT_EQ(LogCount("Enter VQ7CreateMenuInfoBig"), 1);

  const std::vector<uint8_t> menuZip(1000, 'm');
  const std::vector<uint8_t> modyZip(10, 'q');
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7Menu.SetZipped(menuZip);
    g_VQ7Mody.SetZipped(modyZip);
  }
  // After SetZipped, sections 0 and 1 carry the archive bytes unchanged: 1000 and 10 bytes.
  p = ReadPacket(Packet("LMNUBG"));
  EXPECT_EQ(p.sections[0], std::string(1000, 'm'));
  EXPECT_EQ(p.sections[1], std::string(10, 'q'));
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  EXPECT_EQ(p.sections[2], SchemeSection(g_VQ7ModySchemes));
  EXPECT_EQ(p.sections[6], OrderVoidSection(g_VQ7OrderVoids));
  // 58 header-and-table bytes plus the two archives and the five list sections.
  EXPECT_EQ(m_request.Header().FullLength, static_cast<int32_t>(58 + 1000 + 10 + p.lengths[2] + p.lengths[3] +
                                                                 p.lengths[4] + p.lengths[5] + p.lengths[6]));
}

class TablePricesTest : public MenuPacketsTest {
 protected:
  // LMNU33 passes 5 and a third argument of 1, and gets text back; the full length counts one byte
  // beyond the text.
  std::string TablePrices(const std::string& table) {
    TDatagramBuffer& dg = m_request.Make("LMNU33", "123", table);
    int32_t l1 = 0, l2 = 0;
    VQ7CreateMenuInfo32(5, dg, l1, 1, l2);
    const std::string text = m_request.DataText();
    EXPECT_EQ(dg.Header().FullLength, static_cast<int32_t>(30 + text.size() + 1));
    EXPECT_EQ(dg.Header().Seq, 5);
    return text;
  }
};

TEST_F(TablePricesTest, ThePricesOfATableAsText) {
  m_dishes = {11, 12};
  m_modifiers = {};
  // Dish count 2, then ident;price pairs, then modifier count 0.
  EXPECT_EQ(TablePrices("5"), "2;11;150;12;150;0;");
  const std::string request = Requests("GetOrderMenu")[0];
  EXPECT_NE(request.find(R"(<VQ7CMD CMD="GetOrderMenu" TableCode="5" StationID="15" DateTime=")"), std::string::npos);
  EXPECT_NE(request.find(R"(" /></VQ7Query>)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Xmls("prices_5.xml")));
}

TEST_F(TablePricesTest, PricesAreScaledAndATruncationIsLoggedOnce) {
  // With scale 100, 12345 becomes 123 (a truncation) and 12300 becomes 123 exactly. The modifier's
  // 250 becomes 2, also truncated, yet only one warning is logged.
  g_iPriceScale = 100;
  m_sim->SetHandler("GetOrderMenu", [](simpos::SimCommandContext& ctx) {
    pugi::xml_node dishes = ctx.reply.Root().append_child("Dishes");
    for (const auto& [id, price] : {std::pair{1, 12345}, std::pair{2, 12300}}) {
      pugi::xml_node d = dishes.append_child("Item");
      d.append_attribute("Ident") = id;
      d.append_attribute("Price") = price;
    }
    pugi::xml_node m = ctx.reply.Root().append_child("Modifiers").append_child("Item");
    m.append_attribute("Ident") = 7;
    m.append_attribute("Price") = 250;
  });
  EXPECT_EQ(TablePrices("5"), "2;1;123;2;123;1;7;2;");
  EXPECT_EQ(LogCount("Warning: some prices were truncated"), 1);
}

TEST_F(TablePricesTest, NoPriceListIsZeroZero) {
  // A refused request and a reply with an empty Dishes both give "0;0", without the trailing
  // semicolon.
  m_priceListFails = true;
  EXPECT_EQ(TablePrices("5"), "0;0");
  m_sim->SetHandler("GetOrderMenu", [](simpos::SimCommandContext& ctx) { ctx.reply.Root().append_child("Dishes"); });
  EXPECT_EQ(TablePrices("5"), "0;0");
}

TEST_F(TablePricesTest, ATableCodeCannotChangeTheRequestOrTheFileName) {
  // The code is escaped as an attribute value, and a code with "../" writes no file outside the
  // test directory or its parent.
  TablePrices(R"(5" StationID="99"/><x a=")");
  const std::string request = Requests("GetOrderMenu").back();
  EXPECT_NE(request.find(R"(TableCode="5&quot; StationID=&quot;99&quot;/&gt;&lt;x a=&quot;")"), std::string::npos);
  TablePrices("../../escape");
  EXPECT_FALSE(std::filesystem::exists(m_dir / "escape.xml"));
  EXPECT_FALSE(std::filesystem::exists(m_dir.parent_path() / "escape.xml"));
}

}  // namespace
