// Hall plans: loading from the POS simulator, the collecting hall, clean-up and sorting, and the HLLST, HLPOS,
// HLIMG and HLIMGJ answers on a datagram buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ServiceTestSupport.h"
#include "server/refdata/HallPictures.h"
#include "server/refdata/HallPlans.h"

namespace {

using servicetest::ServiceTest;

// A picture with some detail, 400 by 300 pixels: its BMP takes two pages.
TRgbImage TestPicture() {
  TRgbImage image;
  image.Width = 400;
  image.Height = 300;
  image.Pixels.resize(400 * 300 * 3);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      uint8_t* p = image.Pixels.data() + (y * 400 + x) * 3;
      p[0] = static_cast<uint8_t>(x / 2), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>((x + y) % 256);
    }
  return image;
}

const std::vector<uint8_t>& TestBmp() {
  static const std::vector<uint8_t> bmp = EncodeBmp(TestPicture());
  return bmp;
}

std::string Blob(const std::string& text) { return "<Blob Name=\"ServImg\">" + text + "</Blob>"; }

// Terrace (no picture) comes first, so that the halls after it show it does not hold them up; Cellar's picture
// does not decode.
std::string Restaurant(const std::string& tablesExtra = "", const std::string& mainCode = "10") {
  return R"(<Restaurant><HallPlans>
    <Item Ident="2" Code="2" Name="Terrace" Status="3" ActiveHierarchy="1">
      <Items><Layer><Item Ident="201" Left="5" Top="6" Text="T20"/></Layer></Items>
      <RIChildItems><Item Ident="201" Code="20" Name="Twenty"/></RIChildItems>
    </Item>
    <Item Ident="1" Code=")" + mainCode + R"(" Name="Main" Status="3" ActiveHierarchy="1">
      <Items><Layer><Item Ident="101" Left="10" Top="20" ImageIndex="1" Text="T1"/><Item Ident="0" Left="1" Top="1"/></Layer></Items>
      <RIChildItems><Item Ident="101" Code="1" Name="One"/><Item Ident="102" Code="2" Name="Two"/></RIChildItems>
      )" + Blob(PackPictureText(TestBmp())) + R"(
    </Item>
    <Item Ident="3" Code="7" Name="Cellar" Status="3" ActiveHierarchy="1">
      <Items><Layer><Item Ident="301" Left="7" Top="8" Text="C"/></Layer></Items>
      )" + Blob(PackPictureText(std::vector<uint8_t>(300, 'z'))) + R"(
    </Item>
    <Item Ident="4" Code="8" Name="Closed" Status="2" ActiveHierarchy="1">
      <Items><Layer><Item Ident="401" Left="7" Top="8" Text="X"/></Layer></Items>
    </Item>
    <Item Ident="5" Code="9" Name="Hidden" Status="3" ActiveHierarchy="0">
      <Items><Layer><Item Ident="501" Left="7" Top="8" Text="X"/></Layer></Items>
    </Item>
  </HallPlans>
  <Tables>
    <Item Ident="101" Code="1" Name="Table one" Status="3"/>
    <Item Ident="102" Code="2" Name="Table two" Status="3"/>
    <Item Ident="201" Code="20" Name="Table twenty" Status="3"/>
    <Item Ident="301" Code="30" Name="Table thirty" Status="3"/>
    <Item Ident="401" Code="40" Name="Table forty" Status="3"/>
    <Item Ident="501" Code="50" Name="Table fifty" Status="3"/>
    )" + tablesExtra + R"(
  </Tables></Restaurant>)";
}

class HallPlansTest : public ServiceTest {
 protected:
  std::string RestaurantXml() const override { return Restaurant(); }

  const TVQ7HallPlanItem* Hall(const std::string& name) const {
    for (const auto& hall : g_VQ7HallPlans)
      if (hall.HallName == name) return &hall;
    return nullptr;
  }
  std::vector<std::string> HallNames() const {
    std::vector<std::string> names;
    for (const auto& hall : g_VQ7HallPlans) names.push_back(hall.HallName);
    return names;
  }
  int HallIndex(const std::string& name) const {
    const auto names = HallNames();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  }

  // The answer of a picture page: the datagram's data bytes.
  std::string Page(int kind, int hall, int page) {
    TDatagramBuffer& dg = m_request.Make(kind == 0 ? "HLIMG" : "HLIMGJ", "1", std::to_string(hall) + "." +
                                                                                std::to_string(page));
    int32_t l1 = 0, l2 = 0;
    VQ7GetHallImagePage(kind, dg, l1, l2);
    EXPECT_EQ(l1, dg.Header().FullLength);
    EXPECT_EQ(l2, dg.Header().FullLength);
    EXPECT_EQ(dg.Header().Seq, 5);
    EXPECT_EQ(dg.Header().ProtocolNo, 158);
    return m_request.Data();
  }
  // The whole picture, page after page, as a handheld fetches it.
  std::vector<uint8_t> Picture(int kind, int hall) {
    const std::string first = Page(kind, hall, 0);
    int32_t size = 0;
    std::memcpy(&size, first.data(), 4);
    std::string bytes = first.substr(4);
    for (int page = 1; static_cast<int32_t>(bytes.size()) < size && page < 100; ++page) bytes += Page(kind, hall, page);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
};

TEST_F(HallPlansTest, LoadsHallsTablesAndTheCollectingHall) {
  LoadRestaurant(Restaurant(R"(<Item Ident="900" Code="90" Name="Take-away" Status="3"/>)"));
  ReadPlans();
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  // Inactive halls and halls outside the active hierarchy are not loaded.
  EXPECT_EQ(HallNames(), (std::vector<std::string>{"Terrace", "Main", "Cellar", "_Null_Plan_"}));

  const TVQ7HallPlanItem* main = Hall("Main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Sifr, 1);
  EXPECT_EQ(main->Code, "10");
  // The table on the map and in the tree is held once, with its place; the tree-only table has none.
  ASSERT_EQ(main->TableNumber, 2);
  const TVQ7HallPlanTable& one = main->Tables[0];
  EXPECT_EQ(one.Ident, 101);
  EXPECT_EQ(one.Left, 10);
  EXPECT_EQ(one.Top, 20);
  EXPECT_EQ(one.ImageIndex, 1);
  EXPECT_EQ(one.Text, "T1");
  EXPECT_EQ(one.Code, "1");
  EXPECT_EQ(one.Name, "Table one");
  const TVQ7HallPlanTable& two = main->Tables[1];
  EXPECT_EQ(two.Ident, 102);
  EXPECT_EQ(two.Left, -1);
  EXPECT_EQ(two.Top, -1);
  EXPECT_EQ(two.Text, "Two");
  EXPECT_EQ(two.Name, "Table two");

  // A table the POS server lists but no plan places goes to the collecting hall at 0, 0.
  const TVQ7HallPlanItem* collecting = Hall("_Null_Plan_");
  ASSERT_NE(collecting, nullptr);
  EXPECT_EQ(collecting->Sifr, 0);
  // Tables of halls that were not loaded count as on no plan too.
  ASSERT_EQ(collecting->TableNumber, 3);
  EXPECT_EQ(collecting->Tables[2].Ident, 900);
  EXPECT_EQ(collecting->Tables[2].Code, "90");
  EXPECT_EQ(collecting->Tables[2].Name, "Take-away");
  EXPECT_EQ(collecting->Tables[2].Left, 0);
  EXPECT_EQ(collecting->Tables[2].Top, 0);

  EXPECT_EQ(Commands(), (std::vector<std::string>{"GetRefData", "GetRefData", "GetRefData", "GetItemBlob", "GetItemBlob",
                                                  "GetItemBlob"}));
  EXPECT_NE(Requests("GetRefData")[0].find(R"(WithChildItems="0")"), std::string::npos);
  EXPECT_NE(Requests("GetRefData")[1].find(R"(WithChildItems="3")"), std::string::npos);
  EXPECT_NE(Requests("GetRefData")[2].find(R"(RefName="Tables")"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Xmls("hallplansonthemap.xml")));
  EXPECT_TRUE(std::filesystem::exists(Xmls("hallplans.xml")));
  EXPECT_TRUE(std::filesystem::exists(Xmls("tables.xml")));
  EXPECT_TRUE(std::filesystem::exists(Xmls("hallplanimage1.xml")));
}

TEST_F(HallPlansTest, TablesOfUseKindTwoAndTablesNoLongerListedLeaveEveryHall) {
  // 102 becomes a table of use kind 2; 301 is no longer listed, so Cellar loses its only table and goes.
  std::string xml = Restaurant();
  xml.replace(xml.find(R"(<Item Ident="102" Code="2" Name="Table two" Status="3"/>)"),
              std::strlen(R"(<Item Ident="102" Code="2" Name="Table two" Status="3"/>)"),
              R"(<Item Ident="102" Code="2" Name="Table two" TableUseKind="2" Status="3"/>)");
  xml.replace(xml.find(R"(<Item Ident="301" Code="30" Name="Table thirty" Status="3"/>)"),
              std::strlen(R"(<Item Ident="301" Code="30" Name="Table thirty" Status="3"/>)"), "");
  LoadRestaurant(xml);
  ReadPlans();
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  // Cellar lost its only table and is gone; tables 401 and 501 (of halls not loaded) are on no plan.
  EXPECT_EQ(HallNames(), (std::vector<std::string>{"Terrace", "Main", "_Null_Plan_"}));
  const TVQ7HallPlanItem* main = Hall("Main");
  ASSERT_EQ(main->TableNumber, 1);
  EXPECT_EQ(main->Tables[0].Ident, 101);
  EXPECT_TRUE(GetHalltableByCode("1"));
  EXPECT_FALSE(GetHalltableByCode("2"));
  EXPECT_FALSE(GetHalltableByCode(""));
  EXPECT_FALSE(GetHalltableByCode("30"));
}

TEST_F(HallPlansTest, WithoutATableOnNoPlanThereIsNoCollectingHall) {
  std::string xml = Restaurant();
  for (const char* line : {R"(<Item Ident="401" Code="40" Name="Table forty" Status="3"/>)",
                           R"(<Item Ident="501" Code="50" Name="Table fifty" Status="3"/>)"})
    xml.replace(xml.find(line), std::strlen(line), "");
  LoadRestaurant(xml);
  ReadPlans();
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  EXPECT_EQ(HallNames(), (std::vector<std::string>{"Terrace", "Main", "Cellar"}));
}

TEST_F(HallPlansTest, SortedByCodeTheHallsComeInTheOrderOfTheirCodes) {
  g_bSortPlansByCode = true;
  ReadPlans();
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  // Codes 2, 10, 7 and the collecting hall (no code, never compared, stays last).
  EXPECT_EQ(HallNames(), (std::vector<std::string>{"Terrace", "Cellar", "Main", "_Null_Plan_"}));
}

TEST_F(HallPlansTest, AHallCodeThatIsNotANumberEndsTheLoadAndLeavesNothing) {
  LoadRestaurant(Restaurant("", "A1"));
  EXPECT_THROW(ReadPlans(), RefValueError);
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  EXPECT_TRUE(g_VQ7HallPlans.Empty());
}

TEST_F(HallPlansTest, AHalfFinishedLoadIsTriedAgainByTheNextCaller) {
  bool tablesDown = true;
  // The Tables request cannot reach the POS server while tablesDown is set.
  SetRefPosCall(TransportUnless([&](const std::string& request) {
    return tablesDown && request.find(R"(RefName="Tables")") != std::string::npos;
  }));
  ReadPlans();
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    EXPECT_TRUE(g_VQ7HallPlans.Empty());
  }
  EXPECT_EQ(LogCount(R"(Error: CallVQ7XMLRPC on CMD="GetRefData" RefName="Tables")"), 1);
  tablesDown = false;
  ReadPlans();
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  EXPECT_EQ(HallNames().size(), 4u);
}

TEST_F(HallPlansTest, PicturesTheServerCouldNotFetchAreFetchedLater) {
  bool picturesDown = true;
  SetRefPosCall(TransportUnless([&](const std::string& request) {
    return picturesDown && request.find("GetItemBlob") != std::string::npos;
  }));
  ReadPlans();
  EXPECT_FALSE(std::filesystem::exists(Xmls("Main.bmp")));
  // The halls are kept; only one picture request was tried while the POS server was unreachable.
  EXPECT_EQ(LogCount(R"(Error: CallVQ7XMLRPC on CMD="GetItemBlob" RefName="HallPlans")"), 1);
  picturesDown = false;
  ReadPlans();
  EXPECT_TRUE(std::filesystem::exists(Xmls("Main.bmp")));
  EXPECT_TRUE(std::filesystem::exists(Xmls("Main.jpg")));
  const int blobs = CountCommand("GetItemBlob");
  // Nothing is left to fetch: a further call sends nothing.
  ReadPlans();
  EXPECT_EQ(CountCommand("GetItemBlob"), blobs);
}

TEST_F(HallPlansTest, HallListIsTheNamesEachEndedByALineFeedThenACarriageReturn) {
  std::string xml = Restaurant();
  // Two halls only: Cellar's table and the tables of halls not loaded are no longer listed.
  for (const char* line : {R"(<Item Ident="301" Code="30" Name="Table thirty" Status="3"/>)",
                           R"(<Item Ident="401" Code="40" Name="Table forty" Status="3"/>)",
                           R"(<Item Ident="501" Code="50" Name="Table fifty" Status="3"/>)"})
    xml.replace(xml.find(line), std::strlen(line), "");
  xml.replace(xml.find("Name=\"Main\""), std::strlen("Name=\"Main\""), "Name=\"Main hall\"");
  LoadRestaurant(xml);
  TDatagramBuffer& dg = m_request.Make("HLLST", "1", "");
  int32_t l1 = 0, l2 = 0;
  VQ7GetHallList(dg, l1, l2);
  EXPECT_EQ(m_request.Data(), "Terrace\nMain hall\n\r");
  EXPECT_EQ(dg.Header().FullLength, 30 + 19);
  EXPECT_EQ(l1, 49);
  EXPECT_EQ(l2, 49);
  EXPECT_EQ(DatagramCommand(dg.Header()), "HLLST");
  EXPECT_EQ(LogCount("Enter VQ7GetHallList"), 1);
  EXPECT_EQ(LogCount("Leave VQ7GetHallList"), 1);
}

TEST_F(HallPlansTest, HallListOfTwoHallsIsFourteenBytes) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    for (const char* name : {"Main", "Terrace"}) {
      TVQ7HallPlanItem* hall = g_VQ7HallPlans.Add(name, 1);
      hall->TableNumber = 1;
    }
  }
  TDatagramBuffer& dg = m_request.Make("HLLST", "1", "");
  int32_t l1 = 0, l2 = 0;
  VQ7GetHallList(dg, l1, l2);
  EXPECT_EQ(m_request.Data(), "Main\nTerrace\n\r");
  EXPECT_EQ(dg.Header().FullLength, 44);
  // Halls already loaded: nothing is asked of the POS server.
  EXPECT_TRUE(Commands().empty());
}

TEST_F(HallPlansTest, AnEmptyHallListHasNoData) {
  LoadRestaurant("<Restaurant/>");
  TDatagramBuffer& dg = m_request.Make("HLLST", "1", "");
  int32_t l1 = 0, l2 = 0;
  VQ7GetHallList(dg, l1, l2);
  EXPECT_EQ(dg.Header().FullLength, 30);
}

TEST_F(HallPlansTest, TablePositionsOfOneHall) {
  ReadPlans();
  const int main = HallIndex("Main");
  TDatagramBuffer& dg = m_request.Make("HLPOS", "1", std::to_string(main));
  int32_t l1 = 0, l2 = 0;
  VQ7GetHallPosList(dg, l1, l2);
  const std::string expected = "T1;Table one;1;10;20!Two;Table two;2;-1;-1!";
  EXPECT_EQ(m_request.Data(), expected);
  EXPECT_EQ(dg.Header().FullLength, static_cast<int32_t>(30 + expected.size()));

  // An index outside the list gives no data; one that is not a number is an error for the session.
  for (const std::string index : {"99", "-1"}) {
    TDatagramBuffer& outside = m_request.Make("HLPOS", "1", index);
    VQ7GetHallPosList(outside, l1, l2);
    EXPECT_EQ(outside.Header().FullLength, 30) << index;
  }
  TDatagramBuffer& bad = m_request.Make("HLPOS", "1", "x");
  EXPECT_THROW(VQ7GetHallPosList(bad, l1, l2), RefValueError);
}

TEST_F(HallPlansTest, ATableRecordIsCutTo255Bytes) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TVQ7HallPlanItem* hall = g_VQ7HallPlans.Add("Long", 1);
    hall->TableNumber = 2;
    hall->Tables[0].Text = std::string(200, 'a');
    hall->Tables[0].Name = std::string(81, 'b');
    hall->Tables[0].Code = "1";
    hall->Tables[1].Text = "x";
    hall->Tables[1].Name = "y";
    hall->Tables[1].Code = "2";
  }
  TDatagramBuffer& dg = m_request.Make("HLPOS", "1", "0");
  int32_t l1 = 0, l2 = 0;
  VQ7GetHallPosList(dg, l1, l2);
  EXPECT_EQ(m_request.Data(), std::string(200, 'a') + ";" + std::string(54, 'b') + "x;y;2;0;0!");
}

TEST_F(HallPlansTest, PicturesComeInPagesAsBmpAndAsAJpegOfTheSameSize) {
  ReadPlans();
  const int main = HallIndex("Main");
  const std::vector<uint8_t>& bmp = TestBmp();
  ASSERT_GT(bmp.size(), 300000u);

  // Page 0: the size and the first 300,000 bytes; page 1 the rest; page 2 only the size.
  const std::string page0 = Page(0, main, 0);
  ASSERT_EQ(page0.size(), 4u + 300000u);
  int32_t size = 0;
  std::memcpy(&size, page0.data(), 4);
  EXPECT_EQ(size, static_cast<int32_t>(bmp.size()));
  EXPECT_EQ(Page(0, main, 1).size(), bmp.size() - 300000u);
  EXPECT_EQ(Page(0, main, 2).size(), 4u);
  EXPECT_EQ(Picture(0, main), bmp);

  const std::vector<uint8_t> jpeg = Picture(1, main);
  TRgbImage decoded;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(jpeg, decoded, error)) << error;
  EXPECT_EQ(decoded.Width, 400);
  EXPECT_EQ(decoded.Height, 300);
  EXPECT_EQ(LogCount("Enter VQ7GetHallImagePage"), LogCount("Leave VQ7GetHallImagePage"));
}

TEST_F(HallPlansTest, AHallWithoutAPictureOrWithOneThatDoesNotDecodeAnswersSizeZero) {
  ReadPlans();
  for (const char* name : {"Terrace", "Cellar"}) {
    for (int kind : {0, 1}) {
      const std::string page = Page(kind, HallIndex(name), 0);
      EXPECT_EQ(page, std::string(4, '\0')) << name << " kind " << kind;
    }
  }
  // Neither left a file; only Main's picture was stored.
  EXPECT_FALSE(std::filesystem::exists(Xmls("Cellar.bmp")));
  EXPECT_FALSE(std::filesystem::exists(Xmls("Terrace.bmp")));
  EXPECT_TRUE(std::filesystem::exists(Xmls("Main.jpg")));
  EXPECT_EQ(Page(0, 99, 0), std::string(4, '\0'));
}

TEST_F(HallPlansTest, APictureFileThatDoesNotDecodeIsNotServed) {
  // A file left from an earlier run: the picture is not fetched again, and not served either.
  std::ofstream(Xmls("Main.bmp"), std::ios::binary) << "BM garbage";
  ReadPlans();
  EXPECT_EQ(CountCommand("GetItemBlob"), 2);  // Terrace and Cellar
  const int main = HallIndex("Main");
  EXPECT_EQ(Page(0, main, 0), std::string(4, '\0'));
  EXPECT_EQ(Page(1, main, 0), std::string(4, '\0'));
}

TEST_F(HallPlansTest, AStoredBitmapWhoseJpegIsMissingGetsItAgain) {
  std::ofstream(Xmls("Main.bmp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(TestBmp().data()), static_cast<std::streamsize>(TestBmp().size()));
  ReadPlans();
  ASSERT_TRUE(std::filesystem::exists(Xmls("Main.jpg")));
  TRgbImage decoded;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(Picture(1, HallIndex("Main")), decoded, error)) << error;
  EXPECT_EQ(decoded.Width, 400);
}

TEST_F(HallPlansTest, AJpegOf650000BytesTakesThreePagesAndAFourthWithTheSizeOnly) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TVQ7HallPlanItem* hall = g_VQ7HallPlans.Add("Big", 1);
    hall->TableNumber = 1;
    hall->Buffer = TestBmp();  // loaded already, so the buffers are served as they are
    hall->JPGBuffer.resize(650000);
    for (std::size_t i = 0; i < hall->JPGBuffer.size(); ++i) hall->JPGBuffer[i] = static_cast<uint8_t>(i * 7);
  }
  const std::size_t sizes[] = {4 + 300000, 300000, 50000, 4};
  for (int page = 0; page < 4; ++page) {
    const std::string data = Page(1, 0, page);
    EXPECT_EQ(data.size(), sizes[page]) << page;
    if (page == 2) {
      EXPECT_EQ(static_cast<uint8_t>(data[0]), static_cast<uint8_t>(600000 * 7));
    }
  }
  // A negative page reads nothing of the picture.
  EXPECT_EQ(Page(1, 0, -1).size(), 4u);
  TDatagramBuffer& bad = m_request.Make("HLIMGJ", "1", "0.x");
  int32_t l1 = 0, l2 = 0;
  EXPECT_THROW(VQ7GetHallImagePage(1, bad, l1, l2), RefValueError);
}

// The demo restaurant's halls through the real transport: three halls with pictures and the collecting hall.
class DemoRestaurantHallsTest : public ServiceTest {
 protected:
  bool UseDemoRestaurant() const override { return true; }
};

TEST_F(DemoRestaurantHallsTest, TheDemoRestaurantHasThreeHallsWithPicturesAndTheTakeAwayTable) {
  ReadPlans();
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  ASSERT_EQ(g_VQ7HallPlans.Count(), 4);
  EXPECT_EQ(g_VQ7HallPlans.GetItem(0)->HallName, "Main hall");
  EXPECT_EQ(g_VQ7HallPlans.GetItem(2)->HallName, "Бар");
  EXPECT_EQ(g_VQ7HallPlans.GetItem(3)->HallName, "_Null_Plan_");
  // The staff table (use kind 2) left the main hall.
  EXPECT_EQ(g_VQ7HallPlans.GetItem(0)->TableNumber, 8);
  EXPECT_FALSE(GetHalltableByCode("32"));
  EXPECT_TRUE(GetHalltableByCode("31"));
  for (int i = 0; i < 3; ++i) {
    const TVQ7HallPlanItem* hall = g_VQ7HallPlans.GetItem(i);
    std::vector<uint8_t> jpeg;
    std::ifstream in(HallPictureFile(hall->HallName, 1), std::ios::binary);
    jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    TRgbImage decoded;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(jpeg, decoded, error)) << hall->HallName << ": " << error;
    EXPECT_EQ(decoded.Width, 480);
    EXPECT_EQ(decoded.Height, 360);
  }
}

}  // namespace
