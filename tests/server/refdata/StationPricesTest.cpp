// Station prices, pruning and the menu files: the text files and the archives a standard unzip opens.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "RefTestSupport.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/StationPrices.h"

namespace {

using reftest::ErrorReply;

std::string PriceReply(const std::string& dishes, const std::string& modifiers) {
  // Builds an Ok reply with exactly a Dishes child and a Modifiers child, which is the shape the
  // failure cases below break.
  return R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok"><Dishes>)" + dishes +
         "</Dishes><Modifiers>" + modifiers + "</Modifiers></VQ7QueryResult>";
}

// The bytes `unzip -p` gives for one entry of an archive.
std::string Unzip(const std::string& archive, const std::string& entry) {
  // The paths are single-quoted for the shell. A start failure and a non-zero exit give marker
  // strings that no real entry matches.
  const std::string command = "unzip -p '" + archive + "' '" + entry + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "<unzip did not start>";
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return status == 0 ? out : "<unzip failed>";
}

std::string UnzipList(const std::string& archive) {
  // -Z1 prints only the entry names, one per line, so an archive holding just MENU7.TXT gives
  // "MENU7.TXT" and a newline.
  const std::string command = "unzip -Z1 '" + archive + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  std::array<char, 512> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

class StationPrices : public reftest::RefDataTest {
 protected:
  void SetUp() override {
    RefDataTest::SetUp();
    // Station 15 appears in both the request and the name of the saved reply,
    // prices_station15.xml.
    g_VQ7SERV.sStationID = "15";
    // Folders: 1 top; 2 inside 1 holds only folder 3; 3 holds only the unpriced dish 31; 4 holds priced dish 41.
    AddDish(1, 0, 'T');
    AddDish(2, 1, 'T');
    AddDish(3, 2, 'T');
    AddDish(31, 3, 'F');
    AddDish(4, 1, 'T');
    AddDish(41, 4, 'F');
    AddDish(42, 4, 'L');
    AddMod(100, 0, 1);  // a group with a priced modifier
    AddMod(101, 100, 0);
    AddMod(102, 100, 0);  // no price: stays with -1
    AddMod(200, 0, 1);    // an empty group
  }
  void TearDown() override {
    // g_iPriceScale is global and one test sets it to 100, so it goes back to 1 after every test.
    g_iPriceScale = 1;
    RefDataTest::TearDown();
  }
  // Name and Code follow the ident, so the menu file checks can look for "item 41" and "41".
  void AddDish(int sifr, int parent, char kind) {
    TVQ7DishItem* d = m_dishes.Add();
    d->Sifr = sifr;
    d->Parent = parent;
    d->Dish = kind;
    d->Name = "item " + std::to_string(sifr);
    d->Code = std::to_string(sifr);
  }
  void AddMod(int sifr, int parent, uint8_t group) {
    TVQ7ModItem* m = m_mody.Add();
    m->Sifr = sifr;
    m->Parent = parent;
    m->Group = group;
    m->Name = "mod " + std::to_string(sifr);
  }
  // Returns the idents in list order, so one comparison checks both what was pruned and that the
  // order survived.
  std::vector<int32_t> DishIdents() const {
    std::vector<int32_t> idents;
    for (const auto& d : m_dishes) idents.push_back(d.Sifr);
    return idents;
  }
  std::vector<int32_t> ModIdents() const {
    std::vector<int32_t> idents;
    for (const auto& m : m_mody) idents.push_back(m.Sifr);
    return idents;
  }

  TVQ7DishList m_dishes;
  TVQ7ModList m_mody;
};

TEST_F(StationPrices, RequestCarriesTheStationAndTheTime) {
  // PosDateTime writes the date and the time zero-padded with a T between them, and the seventh
  // field does not appear.
  EXPECT_EQ(PosDateTime({2013, 3, 5, 9, 7, 3, 0}), "2013-03-05T09:07:03");
  EXPECT_EQ(StationPricesRequest({2013, 3, 5, 9, 7, 3, 0}),
            R"(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="GetOrderMenu" StationID="15" DateTime="2013-03-05T09:07:03" /></VQ7Query>)");
  // Without a StationID the request names the StationCode instead. Its quotes come out as &quot;,
  // so the value stays inside one attribute.
  g_VQ7SERV.sStationID.clear();
  g_VQ7SERV.sStationCode = R"(7" x="1)";
  EXPECT_EQ(StationPricesRequest({2013, 3, 5, 9, 7, 3, 0}),
            R"(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="GetOrderMenu" StationCode="7&quot; x=&quot;1" DateTime="2013-03-05T09:07:03" /></VQ7Query>)");
}

TEST_F(StationPrices, DropsUnpricedDishesAndEmptyFoldersAndGroups) {
  // Dish 77 is not in the menu and is ignored. Dish 31 has no price and goes, which empties folder
  // 3, so it goes too, and then folder 2, which held only 3. Folder 1 still holds 4, which holds
  // 41 and 42, and a price of 0 still counts, so 42 stays.
  m_pos.Set("GetOrderMenu", PriceReply(R"(<Dish Ident="41" Price="150"/><Dish Ident="42" Price="0"/><Dish Ident="77" Price="5"/>)",
                                       R"(<Modifier Ident="101" Price="20"/>)"));
  ASSERT_TRUE(LoadStationPrices(m_dishes, m_mody));
  EXPECT_EQ(DishIdents(), (std::vector<int32_t>{1, 4, 41, 42}));
  EXPECT_EQ(m_dishes.GetBySifr(41)->Price, 150);
  EXPECT_EQ(m_dishes.GetBySifr(42)->Price, 0);
  EXPECT_EQ(m_dishes.GetBySifr(1)->Price, 0);  // folders are not priced
  // Group 100 keeps its unpriced 102 because 101 is priced. Group 200 has no members and goes.
  EXPECT_EQ(ModIdents(), (std::vector<int32_t>{100, 101, 102}));
  EXPECT_EQ(m_mody.GetBySifr(102)->Price, -1);
  EXPECT_EQ(m_mody.GetBySifr(101)->Price, 20);
  // The raw reply is kept under the station's name.
  EXPECT_TRUE(std::filesystem::exists(Xmls("prices_station15.xml")));
}

TEST_F(StationPrices, ScaledPricesWarnOnceWhenTruncated) {
  g_iPriceScale = 100;
  // With a scale of 100, 12345 gives 123 and loses 45, 12399 gives 123 and loses 99, and 12300
  // gives 123 exactly. The two losses still make a single warning for the load.
  m_pos.Set("GetOrderMenu", PriceReply(R"(<Dish Ident="41" Price="12345"/><Dish Ident="42" Price="12399"/>)",
                                       R"(<Modifier Ident="101" Price="12300"/>)"));
  ASSERT_TRUE(LoadStationPrices(m_dishes, m_mody));
  EXPECT_EQ(LogCount("Warning: some prices were truncated"), 1);
  const std::string menu = FileText(Xmls("MENU7.TXT"));
  EXPECT_NE(menu.find("\n41\nitem 41\n123\n41\nF\n"), std::string::npos) << menu;
  const std::string modi = FileText(Xmls("MODI7.TXT"));
  // Each modifier record holds the name, the parent group and the scaled price.
  EXPECT_NE(modi.find("\nmod 101\n100\n123\n"), std::string::npos) << modi;
  EXPECT_NE(modi.find("\nmod 102\n100\n0\n"), std::string::npos) << modi;  // -1 scaled

  // This load truncates nothing, so the warning count stays at one.
  m_pos.Set("GetOrderMenu", PriceReply(R"(<Dish Ident="41" Price="12300"/>)", ""));
  ASSERT_TRUE(LoadStationPrices(m_dishes, m_mody));
  EXPECT_EQ(LogCount("Warning: some prices were truncated"), 1);
}

TEST_F(StationPrices, TheArchivesHoldTheTextFilesAndTheListsHoldTheArchives) {
  m_pos.Set("GetOrderMenu", PriceReply(R"(<Dish Ident="41" Price="150"/><Dish Ident="42" Price="200"/>)",
                                       R"(<Modifier Ident="101" Price="20"/>)"));
  ASSERT_TRUE(LoadStationPrices(m_dishes, m_mody));
  const std::string menu = FileText(Xmls("MENU7.TXT"));
  const std::string modi = FileText(Xmls("MODI7.TXT"));
  EXPECT_EQ(menu, MenuSection(m_dishes));
  EXPECT_EQ(modi, ModiSection(m_mody));
  // The last record of the menu carries the last-record flag.
  const std::size_t lastStart = menu.rfind('\r', menu.size() - 2) + 1;
  EXPECT_EQ(menu.substr(lastStart, 4), "4\n1\n");

  // Each archive holds exactly one entry, and unzip gives that entry back as the text file byte
  // for byte.
  EXPECT_EQ(UnzipList(Xmls("menu.zip")), "MENU7.TXT\n");
  EXPECT_EQ(UnzipList(Xmls("mody.zip")), "MODI7.TXT\n");
  EXPECT_EQ(Unzip(Xmls("menu.zip"), "MENU7.TXT"), menu);
  EXPECT_EQ(Unzip(Xmls("mody.zip"), "MODI7.TXT"), modi);

  const std::string menuZip = FileText(Xmls("menu.zip"));
  // The lists keep the archive as written: FZipSize is its length and FZipped holds its bytes.
  EXPECT_EQ(m_dishes.FZipSize, static_cast<int32_t>(menuZip.size()));
  EXPECT_EQ(std::string(m_dishes.FZipped.begin(), m_dishes.FZipped.end()), menuZip);
  const std::string modyZip = FileText(Xmls("mody.zip"));
  EXPECT_EQ(std::string(m_mody.FZipped.begin(), m_mody.FZipped.end()), modyZip);
}

struct FailCase {
  const char* name;
  std::string reply;  // empty: the request fails
};
// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// Runs each failure case on the fixture's dish tree and modifiers.
class StationPriceFailures : public StationPrices, public ::testing::WithParamInterface<FailCase> {};

// Without a price list every dish would go and an empty menu would reach the handhelds: the read fails instead.
TEST_P(StationPriceFailures, LeaveTheListsAndTheFilesAsTheyWere) {
  if (!GetParam().reply.empty()) m_pos.Set("GetOrderMenu", GetParam().reply);
  // An archive set beforehand shows that a failed load leaves FZipSize at 2 instead of replacing
  // it.
  m_dishes.SetZipped({1, 2});
  EXPECT_FALSE(LoadStationPrices(m_dishes, m_mody));
  // Every dish stays, 41 gets no price, and neither a text file nor an archive is written.
  EXPECT_EQ(DishIdents(), (std::vector<int32_t>{1, 2, 3, 31, 4, 41, 42}));
  EXPECT_EQ(m_dishes.GetBySifr(41)->Price, 0);
  EXPECT_EQ(ModIdents(), (std::vector<int32_t>{100, 101, 102, 200}));
  EXPECT_EQ(m_dishes.FZipSize, 2);
  EXPECT_FALSE(std::filesystem::exists(Xmls("MENU7.TXT")));
  EXPECT_FALSE(std::filesystem::exists(Xmls("menu.zip")));
  EXPECT_NE(LogText().find("the menu keeps its previous prices"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StationPriceFailures,
    ::testing::Values(FailCase{"unreachable", ""}, FailCase{"error", ErrorReply(9, "Station unknown")},
                      FailCase{"one child", R"(<VQ7QueryResult Status="Ok"><Dishes/></VQ7QueryResult>)"},
                      FailCase{"wrong names", R"(<VQ7QueryResult Status="Ok"><A/><B/></VQ7QueryResult>)"},
                      FailCase{"not xml", "<<<"}),
    [](const auto& info) {
      std::string name = info.param.name;
      // gtest test names may not contain spaces, so each space becomes an underscore.
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

TEST_F(StationPrices, APriceThatIsNotANumberSkipsOnlyThatPrice) {
  // "1.50" is not a whole number, so 41 stays unpriced and is pruned. 42 keeps folder 4, and the
  // load as a whole still succeeds.
  m_pos.Set("GetOrderMenu", PriceReply(R"(<Dish Ident="41" Price="1.50"/><Dish Ident="42" Price="200"/>)", ""));
  ASSERT_TRUE(LoadStationPrices(m_dishes, m_mody));
  EXPECT_EQ(DishIdents(), (std::vector<int32_t>{1, 4, 42}));
  EXPECT_EQ(LogCount(R"(Price="1.50" is not a number)"), 1);
}

TEST_F(StationPrices, AStationNameNeverLeavesTheFolder) {
  // A station id with parent steps must not let the saved reply land outside XMLs.
  g_VQ7SERV.sStationID = "../../evil";
  m_pos.Set("GetOrderMenu", PriceReply(R"(<Dish Ident="41" Price="1"/>)", ""));
  ASSERT_TRUE(LoadStationPrices(m_dishes, m_mody));
  int replies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir / "XMLs"))
    replies += entry.path().filename().string().rfind("prices_station", 0) == 0;
  EXPECT_EQ(replies, 1);
  EXPECT_FALSE(std::filesystem::exists(m_dir.parent_path() / "evil.xml"));
}

TEST_F(StationPrices, TheBigMenuReadRunsTheStationPricesOnItsOwnLists) {
  reftest::LoadSmallRestaurant(m_pos);
  g_bUseBigMenu = true;
  m_pos.Set("GetOrderMenu", PriceReply(R"(<Dish Ident="101" Price="100"/>)", R"(<Modifier Ident="301" Price="5"/>)"));
  TVQ7MenuLists lists;
  ASSERT_TRUE(Read_Menu(lists));
  // With g_bUseBigMenu on, Read_Menu asks for the station prices after every other request.
  EXPECT_EQ(m_pos.Keys().back(), "GetOrderMenu");
  std::vector<int32_t> menu;
  for (const auto& d : lists.Dishes) menu.push_back(d.Sifr);
  // Only dish 101 is priced, so the pruned lists keep just 10 and 101, and both archives are
  // built.
  EXPECT_EQ(menu, (std::vector<int32_t>{10, 101}));
  EXPECT_GT(lists.Dishes.FZipSize, 0);
  EXPECT_GT(lists.ModyList.FZipSize, 0);

  // When the price request fails, the whole menu read fails.
  m_pos.Fail("GetOrderMenu");
  lists.Clear();
  EXPECT_FALSE(Read_Menu(lists));
  g_bUseBigMenu = false;
}

}  // namespace
