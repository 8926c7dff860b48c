// The seat dialog as a waiter uses it: its four pages, seats added and closed on a scripted order server, the label
// editor that goes at ten seats, course separators placed after the right block, the scroll buttons, and the order
// dialog's seats button that opens it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/controls/KeyboardDlg.h"
#include "client/controls/WindowClasses.h"
#include "client/screens/App.h"
#include "client/core/ClientSettings.h"
#include "client/core/LocalFiles.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/models/ModelsTestSupport.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/SeatDlg.h"
#include "client/screens1/ScreenTestSupport.h"
#include "sim/handheldserver/ScriptedServer.h"

namespace {

using namespace modeltest;
using namespace screenstest;
using gui::HWND;

constexpr int kStarters = 11, kMains = 12, kDesserts = 13;

COrderItem Dish(const char16_t* name, int seat = 0, bool sent = false) {
  COrderItem line;
  line.kind = kItemDish;
  line.menuId = 1;
  CopyWide(line.name, 80, name);
  line.quantity = 1000;
  line.price = 250;
  line.seat = seat;
  line.sent = sent ? 1 : 0;
  return line;
}

COrderItem Modifier(const char16_t* name) {
  COrderItem line;
  line.kind = kItemModifier;
  line.menuId = 100;
  CopyWide(line.name, 80, name);
  return line;
}

COrderItem Separator(int course, const char16_t* name) {
  COrderItem line;
  line.kind = kItemSeparator;
  line.menuId = course;
  CopyWide(line.name, 80, name);
  return line;
}

CourseRecord Course(int ident, const char* name) {
  CourseRecord course;
  course.ident = ident;
  std::strncpy(course.name, name, sizeof(course.name) - 1);
  return course;
}

class SeatDialog : public TempFolderTest, public ::testing::WithParamInterface<TScreenSize> {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(m_server.Start());
    g_Settings = CClientSettings();
    g_Settings.LANG.Use = 12;
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.SERV.PORT = m_server.Port();
    SetScreenLayout(GetParam().width, GetParam().height);
    CreateAppObjects();
    g_pSession->m_Courses = {Course(kStarters, "Starters"), Course(kMains, "Mains"), Course(kDesserts, "Desserts")};
    CTableOrder& order = Order();
    order.SetName(u"7");
    order.state = 1;
    SetSeats({u"1", u"2", u"3"});
  }
  void TearDown() override {
    CKeyboardDlg::DestroyInstance();  // the one keyboard belongs to this run of the window system
    DestroyAppObjects();
    m_server.Stop();
    TempFolderTest::TearDown();
  }

  static CTableOrder& Order() { return *g_pSession->m_pTables->At(0); }
  static void SetSeats(const std::vector<std::u16string>& labels) {
    CTableOrder& order = Order();
    order.guests = int(labels.size());
    order.closedSeats.assign(labels.size(), false);
    for (std::size_t i = 0; i < labels.size() && i < std::size_t(kSeatLabels); ++i)
      CopyWide(order.seatLabels[i], 5, labels[i]);
    order.currentSeat = 0;
  }
  std::vector<std::u16string> LineNames() const {
    std::vector<std::u16string> names;
    for (const COrderItem& line : Order().lines) names.emplace_back(WideView(line.name));
    return names;
  }

  // Runs the dialog on the table's order, each step while it (or a box it opened) waits for input; the last step
  // closes it with its close button when it is still open.
  gui::INT_PTR Run(const std::vector<std::function<void()>>& steps) {
    for (const auto& step : steps) m_driver.Then(step);
    m_driver.Then([this] {
      if (gui::IsWindow(m_dialog.hwnd)) TapControl(m_driver, m_dialog.hwnd, CSeatDlg::kClose);
    });
    EXPECT_TRUE(m_dialog.SetOrder(&Order()));
    return m_dialog.Run(nullptr);
  }
  std::function<void()> Page(gui::UINT id) {
    return [this, id] { TapCell(m_driver, m_dialog.hwnd, m_dialog.TopBar(), int(id)); };
  }
  std::function<void()> Tap(gui::UINT id) {
    return [this, id] { TapControl(m_driver, m_dialog.hwnd, int(id)); };
  }
  std::function<void()> Answer(int button) {
    return [this, button] { EXPECT_TRUE(m_driver.Answer(button)); };
  }
  std::function<void()> Shot(const std::string& name) {
    return [this, name] { SaveScreenshot(m_driver, m_dialog.hwnd, name, GetParam()); };
  }
  void TapRow(HWND list, int row) {
    gui::RECT r;
    r.left = gui::LVIR_BOUNDS;
    ASSERT_TRUE(gui::SendMessage(list, gui::LVM_GETITEMRECT, gui::WPARAM(row), reinterpret_cast<gui::LPARAM>(&r)));
    m_driver.Tap(list, 20, (r.top + r.bottom) / 2);
  }
  bool Visible(gui::UINT id) const { return gui::IsWindowVisible(gui::GetDlgItem(m_dialog.hwnd, int(id))); }
  static int TopRow(HWND list) { return int(gui::SendMessage(list, gui::LVM_GETTOPINDEX, 0, 0)); }
  std::u16string Text(gui::UINT id) const {
    gui::WCHAR text[64] = {};
    gui::GetDlgItemText(m_dialog.hwnd, int(id), text, 64);
    return text;
  }
  std::vector<std::string> Commands() const { return m_server.Commands(); }
  void Post(gui::UINT command) { gui::PostMessage(m_dialog.hwnd, gui::WM_COMMAND, command, 0); }
  // Waits for the error box (after the flash of the request, when one is sent) and answers it.
  void AnswerBox(TScript& script) {
    script.WaitFor([this] { return m_driver.TopMessageBox() != nullptr; }, "the error box");
    script.Do([this] { EXPECT_TRUE(m_driver.Answer(gui::IDOK)); });
  }
  // Runs the dialog with a script whose steps each wait for their moment (the flash of a request closes on the
  // clock the script moves); the dialog is closed at the end.
  void RunScript(CSeatDlg& dialog, TScript& script) {
    script.Do([&dialog] { gui::PostMessage(dialog.hwnd, gui::WM_COMMAND, CSeatDlg::kClose, 0); });
    script.Start();
    ASSERT_TRUE(dialog.SetOrder(&Order()));
    EXPECT_EQ(dialog.Run(nullptr), 0);
    EXPECT_TRUE(script.Done());
  }

  handheldserver::TScriptedServer m_server;
  THandheldDriver m_driver{GetParam()};
  CSeatDlg m_dialog;
};

// Every page shows its own controls under its title; a tap on a seat makes it the current seat.
TEST_P(SeatDialog, EachPageShowsItsControls) {
  Order().lines = {Dish(u"Tomato soup", 1, true), Dish(u"Steak", 2), Modifier(u"Rare"), Modifier(u"Pepper sauce"),
                   Separator(kMains, u"Mains"), Dish(u"Apple pie", 3)};
  Order().storedLines = 1;
  Order().firstUnsent = 1;
  Order().closedSeats[2] = true;
  struct PageCase {
    gui::UINT button;
    const char16_t* title;
    std::vector<gui::UINT> shown, hidden;
    const char* shot;
  };
  const PageCase pages[] = {
      {CSeatDlg::kSeatsPage, u"Selection of current seat", {CSeatDlg::kSeatsList, CSeatDlg::kSeatCaption},
       {CSeatDlg::kPreviewList, CSeatDlg::kLineDown, CSeatDlg::kAddSeat, CSeatDlg::kGroupList}, "seat-dialog-seats"},
      {CSeatDlg::kPreviewPage, u"Allocation of seats", {CSeatDlg::kPreviewList, CSeatDlg::kLineDown},
       {CSeatDlg::kSeatsList, CSeatDlg::kSeatCaption, CSeatDlg::kLabelEdit}, "seat-dialog-preview"},
      {CSeatDlg::kOpenedPage, u"Add/close a seat",
       {CSeatDlg::kOpenedList, CSeatDlg::kAddSeat, CSeatDlg::kCloseSeat, CSeatDlg::kLabelEdit, CSeatDlg::kKeyboard},
       {CSeatDlg::kLineUp, CSeatDlg::kCourseCombo, CSeatDlg::kSeatCaption}, "seat-dialog-opened"},
      {CSeatDlg::kCoursesPage, u"Cources",
       {CSeatDlg::kCourseCombo, CSeatDlg::kGroupList, CSeatDlg::kAddSeparator, CSeatDlg::kLastLine},
       {CSeatDlg::kOpenedList, CSeatDlg::kAddSeat, CSeatDlg::kPreviewList}, "seat-dialog-courses"},
  };
  std::vector<std::function<void()>> steps;
  for (const PageCase& page : pages) {
    steps.push_back(Page(page.button));
    steps.push_back([this, &page] {
      EXPECT_EQ(Text(CSeatDlg::kTitle), page.title);
      EXPECT_TRUE(Visible(CSeatDlg::kClose));
      for (gui::UINT id : page.shown) EXPECT_TRUE(Visible(id)) << page.shot << ": " << id;
      for (gui::UINT id : page.hidden) EXPECT_FALSE(Visible(id)) << page.shot << ": " << id;
      // Only the courses without a separator in the order are offered.
      if (page.button == CSeatDlg::kCoursesPage) {
        EXPECT_EQ(m_dialog.CourseCombo()->Count(), 2);
      }
    });
    steps.push_back(Shot(page.shot));
  }
  steps.push_back(Page(CSeatDlg::kSeatsPage));
  steps.push_back([this] { TapRow(m_dialog.SeatsList()->hwnd, 1); });
  steps.push_back([this] { EXPECT_EQ(Text(CSeatDlg::kSeatCaption), u"Seat: 2"); });
  EXPECT_EQ(Run(steps), 0);
  EXPECT_EQ(Order().currentSeat, 1);
}

TEST_P(SeatDialog, AnOpenedSeatsPageWithTheKeyboard) {
  Run({Page(CSeatDlg::kOpenedPage), Tap(CSeatDlg::kLabelEdit),
       [this] {
         EXPECT_TRUE(CKeyboardDlg::IsKeyboardVisible());
         EXPECT_FALSE(Visible(CSeatDlg::kClose));  // the keyboard covers the bottom
       },
       [this] { m_driver.Type(u"Ann"); },
       [] {
         // The whole screen: the keyboard is a window of its own over the dialog.
         const std::string path = std::string(T7_SCREENSHOT_DIR) + "/seat-dialog-opened-keyboard-" +
                                  LayoutName(GetParam()) + ".png";
         EXPECT_TRUE(gui::SaveScreenImage(path));
       },
       Tap(CSeatDlg::kKeyboard),  // the keyboard button hides it again
       [this] {
         EXPECT_FALSE(CKeyboardDlg::IsKeyboardVisible());
         EXPECT_TRUE(Visible(CSeatDlg::kClose));
         EXPECT_EQ(m_dialog.LabelEdit()->Text(), u"Ann");
       }});
}

// From ten seats on a seat gets its number: the label editor is gone, and a seat is still added without a label.
struct SeatCountCase {
  int seats;
  bool editorBefore;
  std::string sentLabel;
};

TEST_P(SeatDialog, TheLabelEditorGoesAtTenSeats) {
  const SeatCountCase cases[] = {{9, true, "10"}, {10, false, "11"}, {12, false, "13"}};
  for (const SeatCountCase& c : cases) {
    SCOPED_TRACE(c.seats);
    std::vector<std::u16string> labels;
    for (int i = 1; i <= c.seats; ++i) labels.push_back(Utf8ToWideString(std::to_string(i)));
    SetSeats(labels);
    const std::size_t requests = m_server.Requests().size();
    CSeatDlg dialog;
    TScript script(m_driver);
    script.Do([&] { TapCell(m_driver, dialog.hwnd, dialog.TopBar(), CSeatDlg::kOpenedPage); });
    script.Do([&] {
      EXPECT_EQ(gui::IsWindowVisible(gui::GetDlgItem(dialog.hwnd, CSeatDlg::kLabelEdit)), c.editorBefore);
      EXPECT_EQ(gui::IsWindowVisible(gui::GetDlgItem(dialog.hwnd, CSeatDlg::kKeyboard)), c.editorBefore);
      // Enter on the keyboard adds a seat as the add button does.
      gui::PostMessage(dialog.hwnd, WM_FRQ_KEYBOARD, KBD_ENTER, 0);
    });
    script.WaitFor([&] { return Order().guests == c.seats + 1; }, "the seat added");
    script.Do([&] {
      EXPECT_FALSE(gui::IsWindowVisible(gui::GetDlgItem(dialog.hwnd, CSeatDlg::kLabelEdit)));
      EXPECT_FALSE(gui::IsWindowVisible(gui::GetDlgItem(dialog.hwnd, CSeatDlg::kClearLabel)));
    });
    RunScript(dialog, script);
    const auto sent = m_server.Requests();
    ASSERT_EQ(sent.size(), requests + 1);
    const std::string text(sent.back().begin(), sent.back().end());
    EXPECT_NE(text.find(";" + c.sentLabel), std::string::npos) << "the label sent";
  }
  EXPECT_TRUE(m_driver.MessageBoxes().empty());
}

// A label that the order has already is refused before anything is sent; what the server refuses is shown too.
TEST_P(SeatDialog, RefusedSeatsAreShownInAnErrorBox) {
  m_server.SetReplyText("ADDPLS", "1;ERR:No more places at this table;");
  TScript script(m_driver);
  script.Do([this] { TapCell(m_driver, m_dialog.hwnd, m_dialog.TopBar(), CSeatDlg::kOpenedPage); });
  script.Do([this] { TapControl(m_driver, m_dialog.hwnd, CSeatDlg::kLabelEdit); });
  script.Do([this] { m_driver.Type(u"2"); });
  script.Do([this] { Post(CSeatDlg::kAddSeat); });
  AnswerBox(script);
  script.Do([this] {
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(m_dialog.LabelEdit()->Text(), u"");
    EXPECT_FALSE(CKeyboardDlg::IsKeyboardVisible());
    TapControl(m_driver, m_dialog.hwnd, CSeatDlg::kLabelEdit);
  });
  script.Do([this] { m_driver.Type(u"Bob"); });
  script.Do([this] { Post(CSeatDlg::kAddSeat); });
  AnswerBox(script);
  RunScript(m_dialog, script);
  const auto& boxes = m_driver.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"A seat with such label already exists");
  EXPECT_EQ(boxes[0].caption, u"Error!");
  EXPECT_EQ(boxes[1].text, u"No more places at this table");
  EXPECT_EQ(boxes[1].caption, u"Error!");
  EXPECT_EQ(Commands(), std::vector<std::string>{"ADDPLS"});
  EXPECT_EQ(Order().guests, 3);
}

TEST_P(SeatDialog, AddsAndClosesSeatsOnTheServer) {
  TScript script(m_driver);
  script.Do([this] { TapCell(m_driver, m_dialog.hwnd, m_dialog.TopBar(), CSeatDlg::kOpenedPage); });
  script.Do([this] { TapControl(m_driver, m_dialog.hwnd, CSeatDlg::kLabelEdit); });
  script.Do([this] { m_driver.Type(u"Bob"); });
  script.Do([this] { EXPECT_FALSE(Visible(CSeatDlg::kClose)) << "the keyboard stands in its place"; });
  script.Do([this] { TapControl(m_driver, m_dialog.hwnd, CSeatDlg::kAddSeat); });
  script.WaitFor([] { return Order().guests == 4; }, "the seat added");
  // The dialog can be left at once: the close button is back, the keyboard gone, without a tap on the list.
  script.Do([this] {
    EXPECT_EQ(m_dialog.OpenedList()->RowCount(), 4);
    EXPECT_EQ(m_dialog.OpenedList()->Selected().label, u"Bob");
    EXPECT_TRUE(Visible(CSeatDlg::kClose));
    EXPECT_FALSE(CKeyboardDlg::IsKeyboardVisible());
  });
  script.Do([this] { TapRow(m_dialog.OpenedList()->hwnd, 1); });
  script.Do([this] { TapControl(m_driver, m_dialog.hwnd, CSeatDlg::kCloseSeat); });
  script.WaitFor([] { return Order().closedSeats.size() == 4 && Order().closedSeats[1]; }, "the seat closed");
  script.Do([this] {
    EXPECT_EQ(m_dialog.OpenedList()->RowCount(), 3);
    EXPECT_TRUE(Visible(CSeatDlg::kClose));
  });
  // And after a seat added with the label edit still holding the focus.
  script.Do([this] { TapControl(m_driver, m_dialog.hwnd, CSeatDlg::kLabelEdit); });
  script.Do([this] { m_driver.Type(u"Al"); });
  script.Do([this] { TapControl(m_driver, m_dialog.hwnd, CSeatDlg::kAddSeat); });
  script.WaitFor([] { return Order().guests == 5; }, "the second seat added");
  script.Do([this] { EXPECT_TRUE(Visible(CSeatDlg::kClose)); });
  RunScript(m_dialog, script);
  EXPECT_TRUE(m_driver.MessageBoxes().empty());
  EXPECT_EQ(Commands(), (std::vector<std::string>{"ADDPLS", "CLSPLS", "ADDPLS"}));
  EXPECT_EQ(std::u16string(WideView(Order().seatLabels[3])), u"Bob");
}

// A separator goes right after the last line of the selected block, after the last block when none is selected,
// and after the lines the server holds when no block is unsent.
struct SeparatorCase {
  const char* name;
  std::vector<COrderItem> lines;
  int stored;
  int selectRow;  // -1: none
  std::vector<std::u16string> expected;
  int current;
};

TEST_P(SeatDialog, ACourseSeparatorGoesRightAfterItsBlock) {
  const std::vector<COrderItem> twoBlocks = {Dish(u"Soup"), Modifier(u"Salt"), Dish(u"Steak"), Modifier(u"Rare")};
  const SeparatorCase cases[] = {
      {"first block", twoBlocks, 0, 0, {u"Soup", u"Salt", u"Starters", u"Steak", u"Rare"}, 2},
      {"last block", twoBlocks, 0, 1, {u"Soup", u"Salt", u"Steak", u"Rare", u"Starters"}, 4},
      {"none selected", twoBlocks, 0, -1, {u"Soup", u"Salt", u"Steak", u"Rare", u"Starters"}, 4},
      {"after a sent block", {Dish(u"Tea", 0, true), Dish(u"Soup"), Dish(u"Steak")}, 1, 0,
       {u"Tea", u"Soup", u"Starters", u"Steak"}, 2},
      {"nothing unsent", {Dish(u"Tea", 0, true), Dish(u"Cake", 0, true)}, 2, -1, {u"Tea", u"Cake", u"Starters"}, 2},
      {"an empty order", {}, 0, -1, {u"Starters"}, 0},
  };
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Order().lines = c.lines;
    Order().storedLines = c.stored;
    Order().firstUnsent = c.stored;
    Order().SetCurrentItem(-1);
    CSeatDlg dialog;
    int rows = 0;
    m_driver.Then([&] { TapCell(m_driver, dialog.hwnd, dialog.TopBar(), CSeatDlg::kCoursesPage); });
    m_driver.Then([&] {
      if (c.selectRow >= 0) TapRow(dialog.GroupList()->hwnd, c.selectRow);
    });
    m_driver.Then([&] {
      rows = dialog.GroupList()->RowCount();
      TapControl(m_driver, dialog.hwnd, CSeatDlg::kAddSeparator);
    });
    m_driver.Then([&] {
      EXPECT_EQ(dialog.GroupList()->RowCount(), rows + 1);
      EXPECT_EQ(dialog.GroupList()->BlockCount(), rows + 1);
      EXPECT_EQ(dialog.CourseCombo()->Count(), 2);  // the course has its separator now
      if (c.selectRow >= 0) {
        EXPECT_EQ(dialog.GroupList()->SelectedRow(), c.selectRow);
      }
      TapControl(m_driver, dialog.hwnd, CSeatDlg::kClose);
    });
    ASSERT_TRUE(dialog.SetOrder(&Order()));
    dialog.Run(nullptr);
    EXPECT_EQ(LineNames(), c.expected);
    EXPECT_EQ(Order().currentLine, c.current);
    const COrderItem& separator = Order().lines[std::size_t(c.current)];
    EXPECT_EQ(separator.kind, kItemSeparator);
    EXPECT_EQ(separator.menuId, kStarters);
    EXPECT_EQ(separator.sent, 0);
  }
}

TEST_P(SeatDialog, OnlyACourseSeparatorIsRemoved) {
  Order().lines = {Dish(u"Soup"), Separator(kMains, u"Mains"), Dish(u"Steak"), Modifier(u"Rare")};
  Order().SetCurrentItem(2);
  Run({Page(CSeatDlg::kCoursesPage), [this] { TapRow(m_dialog.GroupList()->hwnd, 2); },
       Tap(CSeatDlg::kRemoveSeparator),
       [this] {
         EXPECT_EQ(LineNames(), (std::vector<std::u16string>{u"Soup", u"Mains", u"Steak", u"Rare"}));
         EXPECT_EQ(m_dialog.CourseCombo()->Count(), 2);
       },
       [this] { TapRow(m_dialog.GroupList()->hwnd, 1); }, Tap(CSeatDlg::kRemoveSeparator),
       [this] {
         EXPECT_EQ(m_dialog.GroupList()->RowCount(), 2);
         EXPECT_EQ(m_dialog.CourseCombo()->Count(), 3);  // the course is offered again
       }});
  EXPECT_EQ(LineNames(), (std::vector<std::u16string>{u"Soup", u"Steak", u"Rare"}));
  EXPECT_EQ(Order().currentLine, 1);  // still the steak
}

// The scroll buttons move the list of the page that is shown, and the other lists stay where they are.
TEST_P(SeatDialog, TheScrollButtonsMoveTheListOfThePage) {
  for (int i = 0; i < 30; ++i) Order().lines.push_back(Dish(Utf8ToWideString("Dish " + std::to_string(i)).c_str()));
  struct Press {
    gui::UINT button;
    int row;  // -1: the last page
  };
  const Press presses[] = {{CSeatDlg::kLineDown, 1}, {CSeatDlg::kLineDown, 2}, {CSeatDlg::kLineUp, 1},
                           {CSeatDlg::kLastLine, -1}, {CSeatDlg::kFirstLine, 0}};
  std::vector<std::function<void()>> steps;
  for (gui::UINT page : {CSeatDlg::kPreviewPage, CSeatDlg::kCoursesPage}) {
    const bool preview = page == CSeatDlg::kPreviewPage;
    auto list = [this, preview] { return preview ? m_dialog.PreviewList()->hwnd : m_dialog.GroupList()->hwnd; };
    auto other = [this, preview] { return preview ? m_dialog.GroupList()->hwnd : m_dialog.PreviewList()->hwnd; };
    steps.push_back(Page(page));
    for (const Press& p : presses) {
      steps.push_back(Tap(p.button));
      steps.push_back([=] {
        const int lastPage = 30 - int(gui::SendMessage(list(), gui::LVM_GETCOUNTPERPAGE, 0, 0));
        EXPECT_EQ(TopRow(list()), p.row < 0 ? lastPage : p.row) << "button " << p.button << " on page " << page;
        EXPECT_EQ(TopRow(other()), 0);
      });
    }
  }
  // A held line-down button goes on scrolling until it is released.
  auto button = [this] { return gui::GetDlgItem(m_dialog.hwnd, CSeatDlg::kLineDown); };
  auto expectTop = [this](int row) { return [this, row] { EXPECT_EQ(TopRow(m_dialog.GroupList()->hwnd), row); }; };
  steps.insert(steps.end(), {[this, button] { m_driver.Press(button(), 5, 5); }, expectTop(1), [this] { m_driver.Advance(400); },
                             expectTop(2), [this] { m_driver.Advance(150); }, expectTop(3),
                             [this, button] { m_driver.Release(button(), 5, 5); }, [this] { m_driver.Advance(1000); },
                             expectTop(3)});
  Run(steps);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SeatDialog, ::testing::Values(kNormalScreen, kHighResScreen),
                         [](const auto& info) { return LayoutName(info.param); });

// The order dialog's seats button opens the seat dialog on the table's order; afterwards the order list shows the
// order's lines again, the separator added there among them.
class OrderDialogSeats : public SeatDialog {};

TEST_P(OrderDialogSeats, TheSeatsButtonOpensTheSeatDialog) {
  Write("MENU7.TXT", Menu({{1, "Drinks", 'T'}, {2, "Tea", 'F', 0, 0, 120, "13"}}));
  ASSERT_EQ(g_pSession->m_pMenu->LoadFiles(), 1);
  Order().lines = {Dish(u"Soup"), Dish(u"Steak")};
  Order().SetCurrentItem(1);
  COrderDlg order;
  HWND seatDialog = nullptr;
  m_driver.Then([&] {
    const int index = order.SecondBar().IndexOfId(COrderDlg::kSeats);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(order.SecondBar().cells[std::size_t(index)].visible);
    TapCell(m_driver, order.hwnd, order.SecondBar(), COrderDlg::kSeats);
  });
  m_driver.Then([&] {
    seatDialog = GetKeyTargetWindow();
    ASSERT_NE(seatDialog, order.hwnd);
    EXPECT_EQ(gui::GetParent(seatDialog), order.hwnd);
    SaveScreenshot(m_driver, seatDialog, "seat-dialog-from-order", GetParam());
    // The second seat becomes the current one and goes to the current dish (the steak).
    HWND seats = gui::GetDlgItem(seatDialog, CSeatDlg::kSeatsList);
    gui::RECT r;
    r.left = gui::LVIR_BOUNDS;
    gui::SendMessage(seats, gui::LVM_GETITEMRECT, 1, reinterpret_cast<gui::LPARAM>(&r));
    m_driver.Tap(seats, 20, (r.top + r.bottom) / 2);
  });
  m_driver.Then([&] { gui::SendMessage(seatDialog, gui::WM_COMMAND, CSeatDlg::kCoursesPage, 0); });
  m_driver.Then([&] { TapControl(m_driver, seatDialog, CSeatDlg::kAddSeparator); });
  m_driver.Then([&] { TapControl(m_driver, seatDialog, CSeatDlg::kClose); });
  m_driver.Then([&] {
    EXPECT_EQ(GetKeyTargetWindow(), order.hwnd);
    HWND list = gui::GetDlgItem(order.hwnd, COrderDlg::kListId);
    EXPECT_EQ(int(gui::SendMessage(list, gui::LVM_GETITEMCOUNT, 0, 0)), 3);
    EXPECT_EQ(int(gui::SendMessage(list, gui::LVM_GETNEXTITEM, gui::WPARAM(-1), gui::LVNI_SELECTED)), 2);
    SaveScreenshot(m_driver, order.hwnd, "order-dialog-after-seats", GetParam());
    gui::EndDialog(order.hwnd, 0);
  });
  order.slot = 0;
  order.Run(nullptr);
  EXPECT_EQ(LineNames(), (std::vector<std::u16string>{u"Soup", u"Steak", u"Starters"}));
  EXPECT_EQ(Order().currentSeat, 1);
  EXPECT_EQ(Order().lines[1].seat, 2);
  EXPECT_TRUE(m_driver.MessageBoxes().empty());
}

TEST_P(OrderDialogSeats, NoSeatDialogOnceTheBillIsPrinted) {
  Order().lines = {Dish(u"Soup", 0, true)};
  Order().preCheck = 1;
  COrderDlg order;
  m_driver.Then([&] { TapCell(m_driver, order.hwnd, order.SecondBar(), COrderDlg::kSeats); });
  m_driver.Then([&] {
    EXPECT_EQ(GetKeyTargetWindow(), order.hwnd);
    gui::EndDialog(order.hwnd, 0);
  });
  order.slot = 0;
  order.Run(nullptr);
  EXPECT_TRUE(m_driver.MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, OrderDialogSeats, ::testing::Values(kNormalScreen, kHighResScreen),
                         [](const auto& info) { return LayoutName(info.param); });

}  // namespace
