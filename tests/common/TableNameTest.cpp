// The name that ties an order to its table: the POS server's name when it fits the bill exchange's table fields,
// else the table's code, and what the handheld takes.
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

TEST_P(OrderTableName, IsThePosNameWhenItFitsElseTheCode) {
  const NameCase& c = GetParam();
  const std::string name = tablename::OfOrder(c.posName, c.code);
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

}  // namespace
