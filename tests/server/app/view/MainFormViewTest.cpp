// The order server's window, headless, used the way a person uses it: the status page shows the grid, the
// configuration page opens locked, a wrong password empties the edit, the right one unlocks the port and adapter
// edits, and the save button stores what was typed; close requests from another thread end the window's loop.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/forms/Forms.h"
#include "platform/gui/TestDriver.h"
#include "platform/os/Registry.h"
#include "platform/os/TempDir.h"
#include "server/app/MainFormView.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

namespace {

using gui::test::Driver;

// The services record messages and exit codes instead of showing a box or ending the process, so
// tests can check them afterwards.
class MainFormViewTest : public ::testing::Test {
 protected:
  MainFormViewTest() : driver(1024, 768) {}
  void SetUp() override {
    ResetSettings();
    // The registry and the log are both redirected into the temporary folder, so saved values and
    // log lines can be read back from there.
    os::SetRegistryFile(m_dir.File("Registry.reg"));
    InitLog(m_dir.File("WBX7.LOG"));
    // This address is what the status grid must show in column 0 of row 1.
    g_VQ7SERV.sServIP = "10.0.0.5";
    m_services.WindowExists = [](const std::string&) { return true; };
    m_services.ShowMessage = [this](const std::string& text) { m_messages.push_back(text); };
    m_services.ExitProcess = [this](int code) { m_exitCode = code; };
    // The form is emplaced before the view because the view is built on *m_form. FormCreate runs
    // only once both exist.
    m_form.emplace(m_services);
    m_view.emplace(*m_form);
    m_form->FormCreate();
  }
  void TearDown() override {
    // The view is reset before the form it was built on, the reverse of creation; the log is
    // closed before the registry file is cleared.
    m_view.reset();
    m_form.reset();
    CloseLog();
    os::SetRegistryFile("");
    ResetSettings();
  }

  std::optional<std::string> RegistryValue(const std::string& name) {
    auto key = os::RegistryKey::Open(RegistrySettingsKey(), false);
    // This gives nullopt when the key is absent, so a refused save can be told apart from a stored
    // empty value.
    return key ? key->ReadString(name) : std::nullopt;
  }

  void TapTab(int index) {
    gui::RECT tab = m_view->Pages().TabRect(index);
    // The tap lands on the centre of the tab's rectangle: a tab spanning left 10 to right 70 and
    // top 0 to bottom 20 is tapped at (40, 10).
    driver.Tap(m_view->Pages().Handle(), (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  }
  // Opens the configuration page and unlocks it with the password.
  void Unlock() {
    // The window starts minimised, so it must be restored before its tab can be tapped.
    Restore();
    TapTab(1);
    driver.Type(u"plumbot");
    driver.Key(gui::VK_RETURN);
  }
  // Replaces the text of an edit the way a person does: tap, go to the end, rub out, type.
  void Retype(forms::Edit& edit, const std::u16string& text) {
    driver.TapCentre(edit.Handle());
    driver.Key(gui::VK_END);
    // The edit gets one backspace for each character it holds, so the old text is gone before the
    // new text is typed; "610" takes three.
    for (std::size_t i = edit.Text().size(); i > 0; --i) driver.Key(gui::VK_BACK);
    driver.Type(text);
  }
  // Puts the window on screen as the user does from the task bar: restored.
  void Restore() {
    m_view->Form().Show();
    m_view->Form().SetWindowState(forms::WindowState::Normal);
    driver.Pump();
  }

  Driver driver;
  TempDir m_dir;
  TMainFormServices m_services;
  std::optional<TKestrelMain> m_form;
  std::optional<TMainFormView> m_view;
  std::vector<std::string> m_messages;
  std::optional<int> m_exitCode;
};

TEST_F(MainFormViewTest, StartsMinimisedUnderItsCaptionWithTheStatusGrid) {
  // The callback runs while Run's loop is going, and its RequestClose lets Run return, after which
  // the grid's contents are checked.
  driver.Then([&] {
    EXPECT_TRUE(gui::IsIconic(m_view->Form().Handle()));
    EXPECT_EQ(gui::FindWindow(nullptr, u"WBX7"), m_view->Form().Handle());
    TMainFormView::RequestClose();
  });
  m_view->Run();
  EXPECT_EQ(m_view->StatusGrid().Cell(0, 0), "Main Server");
  EXPECT_EQ(m_view->StatusGrid().Cell(1, 0), "Port");
  EXPECT_EQ(m_view->StatusGrid().Cell(0, 1), "10.0.0.5");
  EXPECT_EQ(m_view->StatusGrid().Cell(1, 1), "610");
  EXPECT_EQ(m_view->StatusGrid().ColumnWidth(0), 334);
  EXPECT_EQ(m_view->StatusGrid().ColumnWidth(1), 187);
  EXPECT_FALSE(m_view->StatusGrid().Enabled());
  EXPECT_EQ(m_view->Pages().ActivePageIndex(), 0);
  EXPECT_FALSE(driver.Starved());
}

TEST_F(MainFormViewTest, ConfigurationPageUnlocksOnlyWithThePasswordAndEnter) {
  Restore();
  TapTab(1);
  EXPECT_EQ(m_form->ActivePage, TKestrelMain::TPage::Configuration);
  EXPECT_TRUE(m_view->PwdEdit().Focused());
  EXPECT_FALSE(m_view->TxtPort().Enabled());
  EXPECT_FALSE(m_view->AdapterNumEdit().Enabled());

  driver.Type(u"plumbob");
  EXPECT_EQ(m_view->PwdEdit().Text(), "plumbob");
  driver.Key(gui::VK_RETURN);
  // A wrong password clears the edit and leaves the page locked, with the password edit still
  // usable for another try.
  EXPECT_EQ(m_view->PwdEdit().Text(), "");
  EXPECT_TRUE(m_view->PwdEdit().Enabled());
  EXPECT_FALSE(m_view->TxtPort().Enabled());

  driver.Type(u"plumbot");
  driver.Key(gui::VK_RETURN);
  EXPECT_FALSE(m_view->PwdEdit().Enabled());
  EXPECT_TRUE(m_view->TxtPort().Enabled());
  EXPECT_TRUE(m_view->AdapterNumEdit().Enabled());
  EXPECT_TRUE(m_view->TxtPort().Focused());

  // Leaving the page and coming back locks it again.
  TapTab(0);
  TapTab(1);
  EXPECT_TRUE(m_view->PwdEdit().Enabled());
  EXPECT_EQ(m_view->PwdEdit().Text(), "");
  EXPECT_FALSE(m_view->TxtPort().Enabled());
}

TEST_F(MainFormViewTest, SaveStoresTheTypedPortAndAdapterAndEndsTheProcess) {
  Unlock();
  Retype(m_view->TxtPort(), u"700");
  Retype(m_view->AdapterNumEdit(), u"2");
  // The model's field already holds the typed text before Save is pressed.
  EXPECT_EQ(m_form->txtPort.Text, "700");
  driver.TapCentre(m_view->SaveButton().Handle());
  // An exit code of 0 here comes from the ExitProcess service, which only records it.
  EXPECT_EQ(m_exitCode, 0);
  EXPECT_EQ(RegistryValue("Port"), "700");
  EXPECT_EQ(RegistryValue("NBAdapter"), "2");
}

TEST_F(MainFormViewTest, SaveRefusesAPortThatIsNotANumberAndKeepsTheWindow) {
  Unlock();
  Retype(m_view->TxtPort(), u"abc");
  driver.TapCentre(m_view->SaveButton().Handle());
  // A port that is not a number gives no exit, exactly one message, and nothing stored.
  EXPECT_FALSE(m_exitCode.has_value());
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], kBadPortText);
  EXPECT_FALSE(RegistryValue("Port").has_value());
}

TEST_F(MainFormViewTest, CloseRequestFromAnotherThreadEndsTheLoop) {
  std::thread other;
  // The other thread is started from inside the loop, so the close request arrives while Run is
  // waiting. The join after Run makes sure that thread has ended before the checks.
  driver.Then([&] { other = std::thread([] { TMainFormView::RequestClose(); }); });
  m_view->Run();
  other.join();
  EXPECT_FALSE(driver.Starved());
  EXPECT_TRUE(m_view->Form().Closed());
}

TEST_F(MainFormViewTest, MessageIsABoxTitledWithTheApplicationTitle) {
  // The driver is told in advance to answer the box with OK, so showing the message does not wait
  // for a user.
  driver.ThenAnswer(gui::IDOK);
  ShowMainFormMessage(kWatchdogMissingText);
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].caption, u"WBX7");
  EXPECT_EQ(gui::WideToUtf8(driver.MessageBoxes()[0].text), kWatchdogMissingText);
}

TEST_F(MainFormViewTest, ClosingTheWindowEndsTheLoopAndLetsTheModelLog) {
  // SC_CLOSE is posted as the title bar's close button would post it. FormClose is then called by
  // the test, and the log must hold the normal-end line.
  driver.Then([&] { gui::PostMessage(m_view->Form().Handle(), gui::WM_SYSCOMMAND, gui::SC_CLOSE, 0); });
  m_view->Run();
  m_form->FormClose();
  EXPECT_TRUE(m_form->Closed());
  EXPECT_NE(m_dir.Read("WBX7.LOG").find("Normal termination"), std::string::npos);
}

}  // namespace
