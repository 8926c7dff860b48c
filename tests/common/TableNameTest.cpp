// The name that ties an order to its table: the POS server's name when it fits the bill exchange's table fields and
// names that table alone, else the table's code; and the table an order's name stands for.
#include <gtest/gtest.h>

#include <string>

#include "common/TableName.h"

namespace {

struct NameCase {
  const char* what;
  std::string posName;
  std::string code;
  std::string order;
};

class OrderTableName : public testing::TestWithParam<NameCase> {};

// A table the restaurant's list does not hold (or no list at all) goes by its own POS name and code.
TEST_P(OrderTableName, IsThePosNameWhenItFitsElseTheCode) {
  const NameCase& c = GetParam();
  const std::string name = tablename::TTableNames().OfOrder(c.code, c.posName);
  EXPECT_EQ(name, c.order);
  EXPECT_EQ(tablename::Fits(name), !name.empty());
}

const std::string kCyrillic = "\xD0\x97";  // one character, two bytes

std::string Times(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderTableName,
    testing::Values(NameCase{"Short", "Table 5", "5", "Table 5"}, NameCase{"TenCharacters", "Terrace 12", "12", "Terrace 12"},
                    NameCase{"ElevenCharacters", "Staff table", "32", "Staff table"},
                    NameCase{"TooLongGivesTheCode", "Terrace table 12", "12", "12"},
                    NameCase{"NoNameGivesTheCode", "", "12", "12"},
                    NameCase{"TooLongWithoutCodeIsCut", "Terrace table 12", "", "Terrace tab"},
                    NameCase{"ElevenCyrillicCharacters", Times(kCyrillic, 11), "1", Times(kCyrillic, 11)},
                    NameCase{"TwelveCyrillicCharactersAreCut", Times(kCyrillic, 12), Times(kCyrillic, 12),
                             Times(kCyrillic, 11)},
                    NameCase{"Nothing", "", "", ""}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

TEST(OrderTableName, TheHandheldTakesNamesOfOneToElevenCharacters) {
  EXPECT_FALSE(tablename::Fits(std::u16string()));
  EXPECT_TRUE(tablename::Fits(std::u16string(u"Terrace 12")));
  EXPECT_TRUE(tablename::Fits(std::u16string(u"Staff table")));
  EXPECT_FALSE(tablename::Fits(std::u16string(u"Terrace table 12")));
  EXPECT_TRUE(tablename::Fits(std::u16string(11, u'\u0417')));
  EXPECT_EQ(tablename::Characters(std::u16string(u"\U0001F37D1")), 2u);
}

// Two halls with a "Table 1" each, a table whose name is too long, one whose name is another table's code, one
// named by its own code, and a name with neither digits nor a code in it.
const tablename::TTableNames& Restaurant() {
  static const tablename::TTableNames tables({{"101", "Table 1"},
                                              {"201", "Table 1"},
                                              {"12", "Window table 12"},
                                              {"25", "\xD0\xA1\xD1\x82\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB0"},  // Стойка
                                              {"5", "Table 5"},
                                              {"7", "5"},
                                              {"8", "8"},
                                              {"9", "Table 9"},
                                              {"91", "Table 9.1"},
                                              {"12345678901", "Table with a long code"},
                                              {"101", "listed again"},
                                              {"", "no code"}});
  return tables;
}

TEST(RestaurantTableNames, AnOrderGoesByItsTablesNameOnlyWhenThatNamesItAlone) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"101", "101"},        // "Table 1" is the other hall's table's name too
      {"201", "201"},        //
      {"12", "12"},          // too long
      {"25", "\xD0\xA1\xD1\x82\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB0"},
      {"5", "Table 5"},      //
      {"7", "7"},            // "5" is table 5's code
      {"8", "8"},            // its own code is no other table's
  };
  for (const auto& [code, order] : cases) EXPECT_EQ(Restaurant().OfOrder(code, "from the order"), order) << code;
  // A table the list does not hold, by the name the POS server gives its order.
  EXPECT_EQ(Restaurant().OfOrder("40", "Table 5"), "40");
  EXPECT_EQ(Restaurant().OfOrder("41", "Bar"), "Bar");
  EXPECT_EQ(Restaurant().OfOrder("42", "no code"), "no code") << "a table without a code is no table";
}

TEST(RestaurantTableNames, AnOrdersNameStandsForOneTable) {
  struct Case {
    std::string order;
    std::string table;
    bool further;
  };
  const std::vector<Case> cases = {
      {"101", "101", false},
      {"201", "201", false},
      {"Table 1", "", false},  // two tables have the name: it stands for neither
      {"12", "12", false},
      {"Window table 12", "", false},
      {"\xD0\xA1\xD1\x82\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB0", "25", false},
      {"25", "25", false},  // an order made under the table's code
      {"Table 5", "5", false},
      {"5", "5", false},
      {"7", "7", false},
      {"Table 5.2", "5", true},
      {"101.1", "101", true},
      {"5.", "5", true},  // a further order's name cut after its full stop
      {"Table 1.1", "", false},
      {"Table 5.x", "", false},
      {".5", "", false},
      {"Bar", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    bool further = !c.further;
    EXPECT_EQ(Restaurant().TableOf(c.order, &further), c.table) << c.order;
    EXPECT_EQ(further, c.further) << c.order;
  }
  EXPECT_EQ(tablename::TTableNames().TableOf("5"), "");
}

TEST(RestaurantTableNames, AFurtherOrderGoesByItsTablesNameAFullStopAndItsNumber) {
  struct Case {
    std::string code;
    int number;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"5", 1, "Table 5.1"},
      {"5", 100, "Table 5.100"},  // eleven characters at most
      {"5", 1000, "5.1000"},
      {"12", 1, "12.1"},        // the table's orders go by its code
      {"101", 2, "101.2"},
      {"25", 3, "\xD0\xA1\xD1\x82\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB0.3"},
      {"9", 1, "9.1"},          // "Table 9.1" is another table's name
      {"9", 2, "Table 9.2"},
      {"12345678901", 1, "123456789.1"},  // neither the name nor the code fits: the code is cut
  };
  for (const Case& c : cases) {
    const std::string name = Restaurant().OfFurtherOrder(c.code, c.number);
    EXPECT_EQ(name, c.name) << c.code << " " << c.number;
    if (c.code == "12345678901") continue;
    bool further = false;
    EXPECT_EQ(Restaurant().TableOf(name, &further), c.code) << name;
    EXPECT_TRUE(further) << name;
  }
  // A name another open order goes by is passed over.
  const auto taken = [](const std::string& name) { return name == "Table 5.1"; };
  EXPECT_EQ(Restaurant().OfFurtherOrder("5", 1, "", taken), "5.1");
  EXPECT_EQ(Restaurant().OfFurtherOrder("40", 1, "Bar"), "Bar.1") << "a table no plan holds, by its order's name";
}

}  // namespace
