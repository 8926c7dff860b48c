// The hall plan view with the demo restaurant's halls: the picture as the POS server stores it, the tables placed by
// their codes, the boxes showing the waiter's orders (found by the tables' names, as the POS server names them),
// taps, zoom and scroll; and the picture reader refusing what is not a sound bitmap file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/PinnedColours.h"
#include "ControlsTestSupport.h"
#include "client/controls/HallPlanView.h"
#include "client/controls/Layout.h"
#include "client/controls/Palette.h"
#include "client/core/ClientSettings.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "sim/pos/hallpics/DemoHalls.h"

using namespace gui;
using controlstest::ControlScreen;

namespace {

void CopyText(char16_t* out, std::size_t size, const std::string& utf8) {
  const std::u16string text = Utf8ToWide(utf8);
  const std::size_t n = std::min(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), out);
  out[n] = 0;
}

// The session's plans as a download leaves them: one per demo hall with its picture (the bitmap the demo's stored
// picture unpacks to) and its placed tables.
void LoadDemoPlans(CHallPlans& plans) {
  for (const demohalls::TDemoHall& hall : demohalls::DemoHalls()) {
    CHallPlan plan(Utf8ToWide(hall.name));
    plan.picture = demohalls::HallBitmap(hall);
    for (const demohalls::TDemoTable& table : hall.tables) {
      if (!table.placed) continue;
      CPlanTablePos pos;
      pos.left = table.left;
      pos.top = table.top;
      CopyText(pos.name, 80, table.name);
      CopyText(pos.text, 80, table.code);
      CopyText(pos.code, 12, table.code);
      plan.positions.push_back(pos);
    }
    plans.push_back(std::move(plan));
  }
}

void AddOrder(CTableList& tables, int slot, const std::u16string& name, int state, int preCheck = 0) {
  auto* order = new CTableOrder;
  order->SetName(name);
  order->state = state;
  order->preCheck = preCheck;
  tables.SetAt(order, slot);
}

class HallPlanViewTest : public ::testing::TestWithParam<controlstest::ScreenSize> {
 protected:
  void SetUp() override {
    g_pSession = new CWaiterSession;
    LoadDemoPlans(*g_pSession->m_pHallPlans);
    CTableList& tables = *g_pSession->m_pTables;
    AddOrder(tables, 0, u"Table 1", 1);
    AddOrder(tables, 1, u"Table 2", 2);
    AddOrder(tables, 2, u"Table 3", 2, 1);
    AddOrder(tables, 3, u"Table 6.1", 2);  // table 6 has no order of its own, only a sub-table
    AddOrder(tables, 4, u"Table 7", 5);
    AddOrder(tables, 5, u"Table 5", 1, 1);
    AddOrder(tables, 6, u"4", 2);  // made under the code of table 4
    view = std::make_unique<CHallPlanView>(screen.parent, 411, 0, Hr(20), ScreenWidth(), Hr(220));
    screen.handler = [this](UINT msg, WPARAM, LPARAM, LRESULT& result) {
      if (msg != WM_PAINT) return false;
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(screen.parent, &ps);
      view->Paint(hdc);
      EndPaint(screen.parent, &ps);
      result = 0;
      return true;
    };
  }
  void TearDown() override {
    view.reset();
    delete g_pSession;
    g_pSession = nullptr;
    g_Settings = CClientSettings();
    g_Settings.HighRes = IsHighRes();
  }
  // Where a table's place shows on the screen.
  POINT OnScreen(const std::u16string& code) {
    const CHallPlan& plan = (*g_pSession->m_pHallPlans)[std::size_t(view->planIndex())];
    const CPlanTablePos* pos = plan.FindTablePos(code);
    const double s = view->scale() / 1000.0;
    return POINT{LONG((pos->left - view->scrollX()) * s), LONG((pos->top - view->scrollY()) * s + Hr(20))};
  }
  // Inside the box, in its margin left of the table's text.
  // In the box's margin above the table's text.
  COLORREF BoxColour(const std::u16string& code) {
    const POINT p = OnScreen(code);
    return screen.driver.Pixel(screen.parent, p.x, p.y - ByLayout(10, 8));
  }
  // Whether the text of a table's box is green somewhere (a small font's edges blend into the box).
  bool TextIsGreen(const std::u16string& code) {
    const POINT p = OnScreen(code);
    for (int y = p.y - Hr(6); y <= p.y + Hr(6); ++y)
      for (int x = p.x - Hr(20); x <= p.x + Hr(20); ++x) {
        const COLORREF c = screen.driver.Pixel(screen.parent, x, y);
        if (GetGValue(c) > GetRValue(c) + 60 && GetGValue(c) > GetBValue(c) + 60) return true;
      }
    return false;
  }

  ControlScreen screen{GetParam()};
  std::unique_ptr<CHallPlanView> view;
};

TEST_P(HallPlanViewTest, DemoHallShowsTheWaitersOrdersOnTheTables) {
  view->LoadPlanBitmap();
  ASSERT_TRUE(view->HasPicture());
  view->Invalidate();
  const std::string shot = screen.Screenshot(screen.parent, "hall_plan");
  EXPECT_EQ(BoxColour(u"2"), pinned::kTableBusyBox) << shot;
  EXPECT_EQ(BoxColour(u"6"), pinned::kTableBusyBox) << "a table shows its first sub-table; " << shot;
  EXPECT_EQ(BoxColour(u"1"), pinned::kTableBox) << shot;
  EXPECT_EQ(BoxColour(u"4"), pinned::kTableBusyBox) << "an order made under the table's code is its order; " << shot;
  // A printed pre-check shows green in either state, as on the table buttons.
  EXPECT_TRUE(TextIsGreen(u"3")) << shot;
  EXPECT_TRUE(TextIsGreen(u"5")) << "state 1; " << shot;
  EXPECT_FALSE(TextIsGreen(u"1")) << shot;
  EXPECT_FALSE(TextIsGreen(u"2")) << shot;
  view->NextPlan();
  screen.Screenshot(screen.parent, "hall_plan_terrace");
  view->NextPlan();
  screen.Screenshot(screen.parent, "hall_plan_bar");
  view->NextPlan();
  EXPECT_EQ(view->planIndex(), 0) << "after the last plan comes the first";
}

TEST_P(HallPlanViewTest, TapOnATableGivesItsName) {
  view->LoadPlanBitmap();
  for (const std::u16string code : {u"1", u"4", u"5", u"8"}) {
    const POINT p = OnScreen(code);
    std::u16string name = u"stale";
    const CPlanTablePos* hit = view->TableAtPoint(name, p.x + 3, p.y + 2);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(std::u16string(hit->code), code);
    EXPECT_EQ(name, u"Table " + code);
  }
  std::u16string name = u"stale";
  EXPECT_EQ(view->TableAtPoint(name, ScreenWidth() - 2, Hr(20) + 2), nullptr);
  EXPECT_EQ(name, u"");
}

// Free tables show their names, which at 240 x 320 are wider than the spacing of the tables: a label keeps to its
// table's side of the way to the next table of its row (a smaller font, then two lines), so the column halfway
// between two neighbours shows the picture alone, on every plan.
TEST_P(HallPlanViewTest, FreeTablesNamesKeepOffTheirNeighbours) {
  g_pSession->m_pTables = std::make_unique<CTableList>();
  view->LoadPlanBitmap();
  CHallPlans& plans = *g_pSession->m_pHallPlans;
  for (std::size_t shown = 0; shown < plans.size(); ++shown, view->NextPlan()) {
    CHallPlan& plan = plans[std::size_t(view->planIndex())];
    view->Invalidate();
    const std::string shot = screen.Screenshot(screen.parent, "hall_plan_free_" + std::to_string(shown));
    // Halfway between each table and the next one to its right in its row.
    std::vector<POINT> halfway;
    for (const CPlanTablePos& a : plan.positions) {
      const CPlanTablePos* next = nullptr;
      for (const CPlanTablePos& b : plan.positions)
        if (&b != &a && std::abs(b.top - a.top) < 10 && b.left > a.left && (!next || b.left < next->left)) next = &b;
      if (!next) continue;
      const POINT pa = OnScreen(a.code), pb = OnScreen(next->code);
      halfway.push_back(POINT{(pa.x + pb.x) / 2, pa.y});
    }
    ASSERT_FALSE(halfway.empty());
    const auto columns = [&] {
      view->Invalidate();
      screen.driver.Pump();
      std::vector<COLORREF> pixels;
      for (const POINT& p : halfway)
        for (LONG y = p.y - Hr(12); y <= p.y + Hr(12); ++y) pixels.push_back(screen.driver.Pixel(screen.parent, p.x, y));
      return pixels;
    };
    const std::vector<COLORREF> labelled = columns();
    const std::vector<CPlanTablePos> positions = plan.positions;
    plan.positions.clear();
    const std::vector<COLORREF> bare = columns();
    plan.positions = positions;
    EXPECT_TRUE(labelled == bare) << "a label reaches past halfway to its neighbour on " << gui::WideToUtf8(plan.Name()) << ": " << shot;
  }
}

TEST_P(HallPlanViewTest, PopupOfASubTableStandsAtItsTable) {
  view->LoadPlanBitmap();
  int x = -1, y = -1;
  const POINT p = OnScreen(u"5");
  for (const std::u16string table : {u"Table 5.2", u"Table 5", u"5.2"}) {
    x = -1;
    y = -1;
    ASSERT_EQ(view->TablePopupPos(table, x, y), 1) << "by its name, or by its code";
    EXPECT_EQ(x, std::max(0, int(p.x - ByLayout(50, 25))));
    EXPECT_EQ(y, std::max(Hr(20), int(p.y - 10)));
  }
  EXPECT_EQ(view->TablePopupPos(u"31", x, y), 0) << "table 31 is on no plan";
}

// Two halls with a "Table 1" each and a table whose name is too long for the bill exchange: the order server names
// their orders by the tables' codes, and each table's box shows its own order, on its own hall's plan.
TEST_P(HallPlanViewTest, TablesSharingANameShowTheirOwnOrders) {
  CHallPlans& plans = *g_pSession->m_pHallPlans;
  const std::vector<std::uint8_t> picture = plans.front().picture;
  plans.clear();
  auto position = [](int left, const std::string& code, const std::string& name) {
    CPlanTablePos pos;
    pos.left = left;
    pos.top = 120;
    CopyText(pos.name, 80, name);
    CopyText(pos.text, 80, code);
    CopyText(pos.code, 12, code);
    return pos;
  };
  plans.emplace_back(u"Hall A");
  plans.back().picture = picture;
  plans.back().positions = {position(80, "101", "Table 1"), position(260, "12", "Window table 12")};
  plans.emplace_back(u"Hall B");
  plans.back().picture = picture;
  plans.back().positions = {position(80, "201", "Table 1"), position(260, "202", "Table 2")};
  g_pSession->m_pTables = std::make_unique<CTableList>();
  AddOrder(*g_pSession->m_pTables, 0, u"201", 2);
  AddOrder(*g_pSession->m_pTables, 1, u"12", 2);
  AddOrder(*g_pSession->m_pTables, 2, u"Table 1", 2);  // a name two tables share stands for neither

  view->LoadPlanBitmap();
  view->Invalidate();
  std::string shot = screen.Screenshot(screen.parent, "hall_plan_same_named_a");
  EXPECT_EQ(BoxColour(u"101"), pinned::kTableBox) << shot;
  EXPECT_EQ(BoxColour(u"12"), pinned::kTableBusyBox) << "the long name's order, made under its code; " << shot;
  view->NextPlan();
  shot = screen.Screenshot(screen.parent, "hall_plan_same_named_b");
  EXPECT_EQ(BoxColour(u"201"), pinned::kTableBusyBox) << shot;
  EXPECT_EQ(BoxColour(u"202"), pinned::kTableBox) << shot;
  int x = 0;
  int y = 0;
  EXPECT_EQ(view->TablePopupPos(u"201", x, y), 1);
  EXPECT_EQ(view->TablePopupPos(u"Table 1", x, y), 0) << "a name two tables share places no pop-up";
}

INSTANTIATE_TEST_SUITE_P(Layouts, HallPlanViewTest, ::testing::Values(controlstest::kHighRes, controlstest::kNormal),
                         [](const auto& info) { return std::string(info.param.width == 480 ? "HighRes" : "Normal"); });

class HallPlanViewHighRes : public HallPlanViewTest {};

TEST_P(HallPlanViewHighRes, ZoomGoesInFiftyThousandthsBetweenTheBaseScaleAndOneToOne) {
  view->LoadPlanBitmap();
  ASSERT_EQ(view->scale(), 666u);
  for (int i = 0; i < 6; ++i) view->ZoomIn();
  EXPECT_EQ(view->scale(), 966u);
  view->ZoomIn();
  EXPECT_EQ(view->scale(), 1016u);
  view->ZoomIn();
  EXPECT_EQ(view->scale(), 1016u);
  EXPECT_NEAR(view->tableTextHeight(), 14 + 7 * 0.35, 1e-9);
  for (int i = 0; i < 10; ++i) view->ZoomOut();
  EXPECT_EQ(view->scale(), 666u);
}

TEST_P(HallPlanViewHighRes, ScrollingStopsAtTheEdgesOfThePicture) {
  view->LoadPlanBitmap();
  for (int i = 0; i < 7; ++i) view->ZoomIn();  // 1016: the 480-pixel hall is wider than the view
  for (int i = 0; i < 5; ++i) view->Scroll(2);
  EXPECT_EQ(view->scrollX(), 100) << "right stops once the rest of the picture fits";
  for (int i = 0; i < 5; ++i) view->Scroll(3);
  EXPECT_EQ(view->scrollX(), 0);
  view->Scroll(1);
  EXPECT_EQ(view->scrollY(), 0);
  view->Invalidate();
  screen.Screenshot(screen.parent, "hall_plan_zoomed");
}

// With the scale 1:1 a tap is in picture pixels: TBW 50 reaches 25 pixels either side.
TEST_P(HallPlanViewHighRes, TapReachesHalfTheTapWidthFromATable) {
  g_Settings.Plan.Scale = 1.0;
  view = std::make_unique<CHallPlanView>(screen.parent, 411, 0, 40, 480, 440);
  view->LoadPlanBitmap();
  const POINT p = OnScreen(u"5");
  std::u16string name;
  EXPECT_NE(view->TableAtPoint(name, p.x + 25, p.y), nullptr);
  EXPECT_EQ(view->TableAtPoint(name, p.x + 26, p.y), nullptr);
}

// A base scale the settings should never hold (the reader replaces it) still leaves the zoom within its range:
// zooming out stops at the layout's base scale and never wraps below zero.
TEST_P(HallPlanViewHighRes, ZoomingOutNeverWrapsTheScale) {
  for (const double base : {0.0, -1.0, 0.04, 2.0}) {
    g_Settings.Plan.Scale = base;
    view = std::make_unique<CHallPlanView>(screen.parent, 411, 0, 40, 480, 440);
    view->LoadPlanBitmap();
    for (int i = 0; i < 14; ++i) view->ZoomOut();
    EXPECT_EQ(view->scale(), 666u) << base;
    view->ZoomIn();
    EXPECT_EQ(view->scale(), 716u) << base;
  }
  g_Settings.Plan.Scale = 0.1;
  view = std::make_unique<CHallPlanView>(screen.parent, 411, 0, 40, 480, 440);
  view->ZoomIn();
  for (int i = 0; i < 14; ++i) view->ZoomOut();
  EXPECT_EQ(view->scale(), 100u);
}

TEST_P(HallPlanViewHighRes, ZeroScaleFromTheSettingsDividesByNothing) {
  g_Settings.Plan.Scale = 0;
  view = std::make_unique<CHallPlanView>(screen.parent, 411, 0, 40, 480, 440);
  EXPECT_GT(view->scale(), 0u) << "before any picture is loaded";
  std::u16string name;
  const CPlanTablePos& first = (*g_pSession->m_pHallPlans)[0].positions[0];
  const double s = view->scale() / 1000.0;
  EXPECT_NE(view->TableAtPoint(name, int(first.left * s) + 2, int(first.top * s) + 42), nullptr);
  view->LoadPlanBitmap();
  view->Invalidate();
  screen.driver.Pump();
}

TEST_P(HallPlanViewHighRes, PlanWithAnUnreadablePictureShowsTheTablesOnly) {
  std::vector<uint8_t>& picture = (*g_pSession->m_pHallPlans)[0].picture;
  picture[14] = 12;  // the core header's size
  view->LoadPlanBitmap();
  EXPECT_FALSE(view->HasPicture());
  view->Invalidate();
  screen.driver.Pump();
  EXPECT_EQ(BoxColour(u"2"), pinned::kTableBusyBox);
  const POINT free = OnScreen(u"4");
  EXPECT_EQ(screen.driver.Pixel(screen.parent, free.x + 60, free.y + 60), GetSysColor(COLOR_WINDOW));
}

INSTANTIATE_TEST_SUITE_P(Layouts, HallPlanViewHighRes, ::testing::Values(controlstest::kHighRes),
                         [](const auto&) { return std::string("HighRes"); });

// A small sound picture to spoil field by field.
std::vector<uint8_t> SmallBitmap(int bits) {
  demohalls::TPicture image;
  image.width = 5;
  image.height = 3;
  image.pixels.assign(5 * 3 * 3, 0x80);
  std::vector<uint8_t> file = demohalls::BitmapFile(image);
  if (bits == 24) return file;
  // An 8-bit picture with a 2-entry table: header, table, 3 rows of 8 bytes.
  std::vector<uint8_t> eight(54 + 8 + 24, 0);
  std::memcpy(eight.data(), file.data(), 54);
  const auto put32 = [&](std::size_t at, uint32_t v) { std::memcpy(eight.data() + at, &v, 4); };
  put32(2, uint32_t(eight.size()));
  put32(10, 62);
  eight[28] = 8;
  put32(34, 24);
  put32(46, 2);
  return eight;
}

struct SpoiltPicture {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> spoil;
};

TEST(PlanPictureReader, RefusesEveryHeaderFieldThatDisagreesWithTheData) {
  gui::test::Driver driver(240, 320);
  std::vector<uint8_t> block;
  std::size_t bits = 0;
  ASSERT_TRUE(CopyPlanPicture(SmallBitmap(24), block, bits));
  EXPECT_EQ(bits, 40u);
  ASSERT_TRUE(CopyPlanPicture(SmallBitmap(8), block, bits));
  EXPECT_EQ(bits, 48u);
  const auto put32 = [](std::vector<uint8_t>& f, std::size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); };
  const SpoiltPicture cases[] = {
      {"not BM", [](auto& f) { f[0] = 'X'; }},
      {"core header", [&](auto& f) { put32(f, 14, 12); }},
      {"header larger than the file", [&](auto& f) { put32(f, 14, 4000); }},
      {"bits beyond the file", [&](auto& f) { put32(f, 10, uint32_t(f.size()) - 4); }},
      {"bits inside the headers", [&](auto& f) { put32(f, 10, 20); }},
      {"width 0", [&](auto& f) { put32(f, 18, 0); }},
      {"negative width", [&](auto& f) { put32(f, 18, uint32_t(-5)); }},
      {"height 0", [&](auto& f) { put32(f, 22, 0); }},
      {"wider than the bits", [&](auto& f) { put32(f, 18, 4000); }},
      {"huge height", [&](auto& f) { put32(f, 22, 0x40000000); }},
      {"bit count 7", [](auto& f) { f[28] = 7; }},
      {"unknown compression", [&](auto& f) { put32(f, 30, 9); }},
      {"cut short", [](auto& f) { f.resize(f.size() - 1); }},
      {"only a file header", [](auto& f) { f.resize(20); }},
  };
  for (const SpoiltPicture& c : cases) {
    std::vector<uint8_t> file = SmallBitmap(24);
    c.spoil(file);
    block.assign(3, 7);
    EXPECT_FALSE(CopyPlanPicture(file, block, bits)) << c.what;
    EXPECT_EQ(block, std::vector<uint8_t>(3, 7)) << c.what;
  }
  std::vector<uint8_t> eight = SmallBitmap(8);
  put32(eight, 46, 300);  // more colours than 8 bits hold, reaching past the file
  EXPECT_FALSE(CopyPlanPicture(eight, block, bits));
}

}  // namespace
