// The four reference files of \TEMP\ and the binary table store TABLES7.TXT.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModelsTestSupport.h"
#include "client/core/LocalFiles.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "platform/os/FileReplace.h"

namespace {

using LocalFiles = modeltest::TempFolderTest;

TEST_F(LocalFiles, CoursesUpToTheLastRecord) {
  // The records are seven lines each: a number, a flag, the ident, the draft flag, the delay flag,
  // a code and a name. Of the three here, only the first two are expected back.
  Write("COURCES7.TXT",
        "1\n0\n11\n0\n1\nS\nStarter\n"
        "2\n1\n12\nyes\n0\nM\n\xD0\x93\xD0\xBE\xD1\x80\xD1\x8F\xD1\x87\xD0\xB5\xD0\xB5\n"
        "3\n0\n13\n1\n1\nD\nDessert\n");
  std::vector<CourseRecord> courses;
  LoadCourseFile(Path("COURCES7.TXT"), courses);
  ASSERT_EQ(courses.size(), 2u);
  EXPECT_EQ(courses[0].ident, 11);
  EXPECT_EQ(courses[0].draft, 0);
  EXPECT_EQ(courses[0].delayCooking, 1);
  EXPECT_STREQ(courses[0].code, "S");
  EXPECT_EQ(courses[1].draft, 1);  // any text but the digit 0 sets a flag
  EXPECT_STREQ(courses[1].name, "Горячее");
}

TEST_F(LocalFiles, ReferenceFilesCutTextsAndSkipMalformedRecords) {
  const std::string longName(120, 'n');
  // Records are four lines. The second has "x" where a number belongs and is skipped; the third
  // has a 120-character name, which is cut to 83.
  Write("GUESTTYPES7.TXT", "1\n0\n1\nAdult\n2\n0\nx\nBroken\n3\n0\n3\n" + longName + "\n4\n1\n4\nChild\n");
  std::vector<GuestTypeRecord> guests;
  LoadGuestTypeFile(Path("GUESTTYPES7.TXT"), guests);
  ASSERT_EQ(guests.size(), 3u);
  EXPECT_EQ(std::string(guests[1].name), std::string(83, 'n'));
  EXPECT_STREQ(guests[2].name, "Child");

  // A Cyrillic text is cut on a character boundary.
  std::string cyrillic;
  // 50 two-byte characters make 100 bytes. The cut to 80 bytes keeps 40 whole characters and never
  // half of one.
  for (int i = 0; i < 50; ++i) cyrillic += "\xD0\x96";
  Write("ORDERVOIDS7.TXT", "1\n1\nV1\n" + cyrillic + "\n");
  std::vector<VoidReasonRecord> voids;
  LoadVoidReasonFile(Path("ORDERVOIDS7.TXT"), voids);
  ASSERT_EQ(voids.size(), 1u);
  EXPECT_EQ(std::strlen(voids[0].name), 80u);
  EXPECT_EQ(Utf8ToWideString(voids[0].name).size(), 40u);

  Write("ORDERTYPES7.TXT", "1\n0\n7\nD\nDelivery\n2\n0\n8\nT");  // the second record is cut at the end
  std::vector<OrderTypeRecord> types;
  LoadOrderTypeFile(Path("ORDERTYPES7.TXT"), types);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_STREQ(types[0].code, "D");

  // A missing file leaves the list empty even when it already held records.
  LoadOrderTypeFile(Path("missing.txt"), types);
  EXPECT_TRUE(types.empty());
}

// memcpy reads the four bytes in host order without needing an aligned address.
int32_t Int32At(const std::string& bytes, std::size_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST_F(LocalFiles, TheTableStoreHoldsEveryOpenOrderWithItsLines) {
  CTableList tables;
  // An empty table list still writes an 11-byte head: the given text "1002" and seven zero bytes.
  EXPECT_EQ(WriteTablesFile(tables, "1002"), 1);
  EXPECT_EQ(Read("TABLES7.TXT"), std::string("1002") + std::string(7, '\0'));

  // At(3) gives the order of slot 3, the one number written ahead of the order's fields below.
  CTableOrder* order = tables.At(3);
  order->state = 1;
  order->SetName(u"Terrace");
  order->guests = 4;
  order->total = 12.5;
  for (int i = 0; i < 3; ++i) {
    COrderItem line;
    line.kind = i == 2 ? kItemSeparator : kItemDish;
    line.menuId = 100 + i;
    CopyWide(line.code, 11, u"12");
    CopyWide(line.name, 80, u"A name of thirty characters xx");
    line.price = 250;
    line.quantity = 2000;
    line.sum = 5.0;
    order->lines.push_back(line);
  }
  ASSERT_EQ(WriteTablesFile(tables, "1002"), 1);
  const std::string bytes = Read("TABLES7.TXT");
  // 11 bytes of head, a 56-byte order record and three 112-byte lines: 11 + 56 + 336 = 403.
  ASSERT_EQ(bytes.size(), 11u + 56 + 3 * 112);
  EXPECT_EQ(bytes[11], 3);  // the order's slot
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data() + 13), 5), u"Terra");
  // Within the order record, the state is at offset 12, the guests at 16, and the line count of 3
  // at 48.
  EXPECT_EQ(Int32At(bytes, 11 + 12), 1);
  EXPECT_EQ(Int32At(bytes, 11 + 16), 4);
  EXPECT_EQ(std::string(bytes.data() + 11 + 20), "167791103");
  EXPECT_EQ(Int32At(bytes, 11 + 48), 3);
  EXPECT_EQ(Int32At(bytes, 11 + 52), -1);
  // The third line starts at 11 + 56 + 224 = 291. Its kind is at +24, its 26-unit name at +28, the
  // quantity at +88, the menu id at +100 and the sum, as a double, at +104.
  const std::size_t line = 11 + 56 + 2 * 112;
  EXPECT_EQ(Int32At(bytes, line + 24), kItemSeparator);
  char16_t name[26];
  std::memcpy(name, bytes.data() + line + 28, sizeof name);
  EXPECT_EQ(std::u16string(name), u"A name of thirty characte");  // 25 characters and the zero
  EXPECT_EQ(Int32At(bytes, line + 88), 2000);
  EXPECT_EQ(Int32At(bytes, line + 100), 102);
  double sum;
  std::memcpy(&sum, bytes.data() + line + 104, 8);
  EXPECT_EQ(sum, 5.0);
}

TEST_F(LocalFiles, ATableStoreThatCannotBeWrittenIsReportedAndTheLastOneKept) {
  // RecordingStatus collects the error texts that are reported while it is alive.
  modeltest::RecordingStatus status;
  CTableList tables;
  // A path into a folder that does not exist makes the write return 0 and report one error.
  EXPECT_EQ(WriteTablesFile(tables, "1", Path("no/such/folder/TABLES7.TXT")), 0);
  EXPECT_EQ(status.errors, std::vector<std::u16string>{u"Tables file write error."});
  // A disk that fails while the store is written: the store of the last save stays whole.
  ASSERT_EQ(WriteTablesFile(tables, "1002"), 1);
  tables.At(0)->state = 1;
  os::FailNextReplaceAt(os::EReplaceStep::Write, "TABLES7.TXT");
  // The failed write returns 0, keeps the bytes of the last save in place, and adds a second
  // error.
  EXPECT_EQ(WriteTablesFile(tables, "1002"), 0);
  EXPECT_EQ(Read("TABLES7.TXT"), std::string("1002") + std::string(7, '\0'));
  EXPECT_EQ(status.errors.size(), 2u);
}

}  // namespace
