// The form components as a person uses them: pages switched by their tabs, edits that report keys and changes, a
// grid laid out by its widths, a picture button, a timer on the test's clock, a notification icon with its menu,
// and forms that minimise, refuse to close or end the application.
#include <gtest/gtest.h>

#include "platform/forms/Forms.h"
#include "platform/gui/TestDriver.h"

using namespace forms;
using gui::test::Driver;

namespace {

class FormsTest : public ::testing::Test {
 protected:
  FormsTest() : driver(1024, 768) {}
  Form& NewForm(const std::string& caption = "Test", WindowState state = WindowState::Normal) {
    form = std::make_unique<Form>(Form::Options{caption, 400, 300, true, true, state});
    Application::Instance().SetMainForm(form.get());
    form->Show();
    driver.Pump();
    return *form;
  }
  Driver driver;
  std::unique_ptr<Form> form;
};

TEST_F(FormsTest, TabSwitchesThePageAndTellsOnlyUserSwitches) {
  Form& f = NewForm();
  PageControl pages(&f, 0, 0, 400, 300);
  TabSheet* info = pages.AddPage("Information");
  TabSheet* conf = pages.AddPage("Configuration");
  int changes = 0;
  pages.OnChange = [&] { changes++; };
  driver.Pump();
  EXPECT_EQ(pages.ActivePage(), info);
  EXPECT_TRUE(info->Visible());
  EXPECT_FALSE(conf->Visible());
  gui::RECT tab = pages.TabRect(1);
  driver.Tap(pages.Handle(), (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  EXPECT_EQ(pages.ActivePage(), conf);
  EXPECT_TRUE(conf->Visible());
  EXPECT_FALSE(info->Visible());
  EXPECT_EQ(changes, 1);
  pages.SetActivePage(info);
  EXPECT_EQ(changes, 1);
  gui::RECT display = pages.DisplayRect();
  EXPECT_EQ(conf->Bounds(), display);
}

TEST_F(FormsTest, EditReportsKeysBeforeTakingThemAndChangesAfter) {
  Form& f = NewForm();
  Edit edit(&f, 10, 10, 150, 22);
  edit.SetPasswordChar(u'*');
  std::u16string keys;
  int changes = 0;
  edit.OnKeyPress = [&](char16_t& key) {
    keys.push_back(key);
    if (key == u'x') key = 0;  // swallowed
  };
  edit.OnChange = [&] { changes++; };
  driver.TapCentre(edit.Handle());
  driver.Type(u"abx");
  driver.Key(gui::VK_RETURN);
  EXPECT_EQ(keys, u"abx\r");
  EXPECT_EQ(edit.Text(), "ab");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(edit.PasswordChar(), u'*');
}

TEST_F(FormsTest, GridLaysOutCellsByWidthsAndRowHeightAndPaintsFixedRowsInTheFaceColour) {
  Form& f = NewForm();
  StringGrid grid(&f, 0, 0, 380, 80, 2, 2);
  grid.SetFixedColumns(0);
  grid.SetDefaultRowHeight(20);
  grid.SetColumnWidth(0, 334);
  grid.SetColumnWidth(1, 40);
  grid.SetCell(0, 0, "Main Server");
  grid.SetCell(1, 1, "610");
  EXPECT_EQ(grid.CellRect(1, 1), (gui::RECT{335, 21, 375, 41}));
  EXPECT_EQ(grid.Cell(1, 1), "610");
  EXPECT_EQ(grid.Cell(5, 5), "");
  driver.Pump();
  EXPECT_EQ(driver.Pixel(grid.Handle(), 300, 10), gui::GetSysColor(gui::COLOR_BTNFACE));  // fixed row
  EXPECT_EQ(driver.Pixel(grid.Handle(), 300, 30), gui::GetSysColor(gui::COLOR_WINDOW));
}

TEST_F(FormsTest, PictureButtonClicksAndShowsItsPicture) {
  Form& f = NewForm();
  PictureButton button(&f, 10, 10, 220, 32, "Save changes and close", PictureButton::Glyph::Save);
  int clicks = 0;
  button.OnClick = [&] { clicks++; };
  driver.TapCentre(button.Handle());
  EXPECT_EQ(clicks, 1);
  button.SetEnabled(false);
  driver.TapCentre(button.Handle());
  EXPECT_EQ(clicks, 1);
  // Somewhere left of the caption the glyph's own colour shows.
  bool glyph = false;
  for (int x = 4; x < 60 && !glyph; ++x) {
    for (int y = 8; y < 24 && !glyph; ++y) {
      gui::COLORREF c = driver.Pixel(button.Handle(), x, y);
      glyph = c == gui::RGB(255, 255, 255) || c == gui::GetSysColor(gui::COLOR_GRAYTEXT);
    }
  }
  EXPECT_TRUE(glyph);
}

TEST_F(FormsTest, TimerFiresEveryIntervalWhileEnabled) {
  Timer timer(1000, false);
  int ticks = 0;
  timer.OnTimer = [&] { ticks++; };
  driver.Advance(1000);
  EXPECT_EQ(ticks, 0);
  timer.SetEnabled(true);
  for (int i = 0; i < 3; ++i) driver.Advance(1000);
  EXPECT_EQ(ticks, 3);
  timer.SetInterval(500);
  driver.Advance(500);
  EXPECT_EQ(ticks, 4);
  timer.SetEnabled(false);
  driver.Advance(5000);
  EXPECT_EQ(ticks, 4);
}

TEST_F(FormsTest, NotificationIconIsRecordedAndItsMenuRunsTheChosenItem) {
  NotifyIcon icon(57051, 0x401, "Sentiro7");
  ASSERT_TRUE(icon.Add());
  EXPECT_FALSE(icon.Add());
  auto icons = gui::NotificationIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].id, 57051u);
  EXPECT_EQ(icons[0].tip, u"Sentiro7");
  EXPECT_EQ(icons[0].callbackMessage, 0x401u);

  std::vector<std::string> chosen;
  icon.Menu().Add("Close", [&] { chosen.push_back("Close"); });
  icon.Menu().Add("Restart WBX", [&] { chosen.push_back("Restart WBX"); });
  std::vector<gui::UINT> pointer;
  icon.OnPointer = [&](gui::UINT msg) {
    pointer.push_back(msg);
    if (msg == gui::WM_RBUTTONUP) icon.ShowMenu();
  };
  // The menu waits in its own loop: tap its second item, found by the menu window's class.
  driver.Then([&] {
    gui::HWND menu = gui::FindWindow(gui::WC_POPUPMENU, nullptr);
    ASSERT_NE(menu, nullptr);
    gui::RECT r;
    gui::GetClientRect(menu, &r);
    driver.Tap(menu, 20, r.Height() * 3 / 4);
  });
  gui::ClickNotificationIcon(icon.Window(), 57051, gui::WM_RBUTTONUP);
  driver.Pump();
  EXPECT_EQ(pointer, (std::vector<gui::UINT>{gui::WM_RBUTTONUP}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"Restart WBX"}));
  // A program may also run an item directly, as a test of the watchdog does.
  icon.Menu().Find("Close")->Click();
  EXPECT_EQ(chosen.back(), "Close");

  icon.Remove();
  EXPECT_TRUE(gui::NotificationIcons().empty());
  int readded = 0;
  icon.OnTaskbarCreated = [&] { readded++; };
  gui::PostMessage(gui::HWND_BROADCAST, gui::RegisterWindowMessage(u"TaskbarCreated"), 0, 0);
  driver.Pump();
  EXPECT_EQ(readded, 1);
  EXPECT_EQ(gui::NotificationIcons().size(), 1u);
}

TEST_F(FormsTest, FormStartsMinimisedAndRestores) {
  Form& f = NewForm("WBX7", WindowState::Minimised);
  EXPECT_EQ(f.State(), WindowState::Minimised);
  EXPECT_TRUE(gui::IsWindowVisible(f.Handle()));
  EXPECT_EQ(gui::FindWindow(nullptr, u"WBX7"), f.Handle());
  f.SetWindowState(WindowState::Normal);
  EXPECT_EQ(f.State(), WindowState::Normal);
}

TEST_F(FormsTest, CloseQueryCanRefuseAndTheMainFormsCloseEndsTheApplication) {
  Form& f = NewForm();
  bool allow = false;
  std::vector<std::string> events;
  f.OnCloseQuery = [&](bool& canClose) {
    events.push_back("query");
    canClose = allow;
  };
  f.OnClose = [&](CloseAction&) { events.push_back("close"); };
  gui::PostMessage(f.Handle(), gui::WM_CLOSE, 0, 0);
  driver.Pump();
  EXPECT_FALSE(f.Closed());
  allow = true;
  driver.Then([&] { gui::PostMessage(f.Handle(), gui::WM_SYSCOMMAND, gui::SC_CLOSE, 0); });
  Application::Instance().Run();
  EXPECT_TRUE(f.Closed());
  EXPECT_EQ(events, (std::vector<std::string>{"query", "query", "close"}));
  EXPECT_FALSE(driver.Starved());
}

TEST_F(FormsTest, MainFormClosedWhileAMessageBoxWaitsEndsTheBoxAndTheApplication) {
  Form& f = NewForm();
  // The close comes while the program waits in a box nobody answers (as a close request of another process does).
  driver.Then([&] { gui::PostMessage(f.Handle(), gui::WM_CLOSE, 0, 0); });
  EXPECT_EQ(gui::MessageBox(f.Handle(), u"Waiting", u"Test", gui::MB_OK), 0);
  EXPECT_TRUE(f.Closed());
  EXPECT_TRUE(Application::Instance().Terminated());
  // The loop that comes after ends at once, without showing the closed form again.
  Application::Instance().Run();
  EXPECT_FALSE(driver.Starved());
  EXPECT_FALSE(gui::IsWindowVisible(f.Handle()));
  EXPECT_FALSE(Application::Instance().Terminated());
  // No quit request is left behind to end a later box before it is answered.
  driver.ThenAnswer(gui::IDOK);
  EXPECT_EQ(gui::MessageBox(nullptr, u"Later", u"Test", gui::MB_OK), gui::IDOK);
  EXPECT_FALSE(driver.Starved());
}

TEST_F(FormsTest, TabMovesTheFocusBetweenControlsOfTheForm) {
  Form& f = NewForm();
  GroupBox group(&f, 5, 5, 300, 120, "Connection:");
  Label label(&group, 10, 30, "TCP/IP Port");
  Edit first(&group, 100, 26, 100, 22);
  Edit second(&group, 100, 60, 100, 22);
  first.SetFocus();
  f.SelectNext(false);
  EXPECT_TRUE(second.Focused());
  f.SelectNext(false);
  EXPECT_TRUE(first.Focused());
  EXPECT_GT(label.Width(), 40);
  EXPECT_EQ(label.Caption(), "TCP/IP Port");
}

}  // namespace
