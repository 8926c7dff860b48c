// The start window and the settings behind it: the login button follows the link, the exit needs CAN CC, a wrong
// service password leads nowhere, the settings change the server's address and a port that is checked, save them,
// and can end the program.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "HandheldWorld.h"
#include "ScreenTestSupport.h"
#include "client/core/ClientSettings.h"
#include "client/core/LinkMonitor.h"
#include "client/core/LinkProbe.h"
#include "client/core/Printing.h"
#include "client/core/Registration.h"
#include "client/core/ServerMessages.h"
#include "client/core/WaiterSession.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/SettingsDlg.h"
#include "client/screens/StartDlg.h"
#include "platform/os/Registry.h"
#include "sim/handheldserver/ScriptedServer.h"
#include "tests/client/AnswerBytes.h"

using namespace gui;
using namespace screenstest;

namespace {

// The echo test's answer.
std::atomic<bool> g_linkUp{true};

// Maps a character to its number pad key id: '.' and '0' are fixed, and each row of three digits
// counts up from its first key, so '5' gives 207 + 1 = 208 and '9' gives 203 + 2 = 205. The text
// passed must hold only digits and dots.
UINT KeyOf(char16_t ch) {
  if (ch == u'.') return 216;
  if (ch == u'0') return 215;
  if (ch <= u'3') return 211 + (ch - u'1');
  if (ch <= u'6') return 207 + (ch - u'4');
  return 203 + (ch - u'7');
}

// Each test builds its script first; Run then creates the start window and runs the program's
// message loop, and the script's steps are taken while that loop waits.
class StartWindowTest : public testing::TestWithParam<TScreenSize> {
 protected:
  StartWindowTest()
      : driver(GetParam()), world(testing::UnitTest::GetInstance()->current_test_info()->name()), script(driver) {
    // The flag is global, so it is reset for every test; every probe the factory makes holds a
    // reference to it, so a step that flips g_linkUp changes the probe's answers from then on.
    g_linkUp = true;
    SetLinkProbeFactory([](std::uint16_t) { return std::make_unique<TTestLinkProbe>(g_linkUp); });
    // A quick echo test, so the link's state follows the probe within a moment.
    std::ofstream(world.Root() / "Telvra" / "frqsettings7.xml")
        << "<SETTINGS><PING IP=\"127.0.0.1\" WaitTime=\"1\" TryNumber=\"1\"/></SETTINGS>";
  }
  // Cleared so that no later test keeps getting probes bound to g_linkUp.
  ~StartWindowTest() override { SetLinkProbeFactory(nullptr); }

  HWND Screen() const { return GetKeyTargetWindow(); }
  // All four must hold before the start window is tapped, so that a pad or a question still on the
  // way out does not take the tap.
  bool StartInUse() const {
    return IsWindow(start.hwnd) && Screen() == start.hwnd && GetActiveWindow() == start.hwnd && !driver.TopMessageBox();
  }
  // Waits with the script's default deadline; the text names the failure if it is never met.
  void WaitForStart(const std::string& what) {
    script.WaitFor([this] { return StartInUse(); }, what);
  }
  // Types a text on the number pad that the tap opens, and confirms it.
  void Enter(std::function<void()> tap, const std::u16string& text, const char* screenshot = nullptr) {
    // The tap is a step of its own, so the pad it opens is waited for before the first key is
    // tapped.
    script.Do(std::move(tap));
    script.WaitFor([this] { return Screen() && GetDlgItem(Screen(), CNumPadDlg::kDisplayId); }, "the number pad");
    for (char16_t ch : text) {
      // The key id is chosen while the script is built; the key's rectangle and the target window
      // are taken only when the step runs.
      const UINT key = KeyOf(ch);
      script.Do([this, key] {
        const RECT r = NumPadKeyRect(key);
        driver.Tap(Screen(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      });
    }
    // Taken before OK, so the picture shows the typed text still on the display.
    if (screenshot) script.Do([this, screenshot] { SaveScreenshot(driver, Screen(), screenshot, GetParam()); });
    script.Do([this] {
      const RECT r = NumPadKeyRect(CNumPadDlg::kOkKey);
      driver.Tap(Screen(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
  }
  // The settings dialog is known by its address label, because the test reaches it through the
  // window that takes keys and holds no handle of its own.
  bool SettingsInUse() const {
    return Screen() && GetDlgItem(Screen(), CSettingsDlg::kAddressLabel) && GetActiveWindow() == Screen() &&
           !driver.TopMessageBox();
  }
  void WaitForSettings(const std::string& what) {
    script.WaitFor([this] { return SettingsInUse(); }, what);
  }
  // Queues a tap on a settings control; the window is looked up when the step runs.
  void TapSettings(int id) {
    script.Do([this, id] { TapControl(driver, Screen(), id); });
  }
  // Call last in a test: the script is armed only here, the loop returns once the program has
  // ended, and by then the start window must be gone.
  void Run() {
    ASSERT_TRUE(start.CreateStartWindow());
    script.Start();
    RunMessageLoop();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(driver.Starved());
    EXPECT_FALSE(IsWindow(start.hwnd));
  }
  void RefusedPrintFileIsTold(int slot, const std::u16string& text, const char* screenshot);
  // The buffer is zeroed first, so a control without text gives an empty string; up to 255
  // characters are read.
  static std::u16string ControlText(HWND control) {
    char16_t buffer[256] = {};
    GetWindowText(control, buffer, 256);
    return buffer;
  }
  // Reads the whole settings file back, so a test can check what saving wrote.
  std::string SettingsFile() const {
    std::ifstream in(world.Root() / "Telvra" / "frqsettings7.xml");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  THandheldDriver driver;
  THandheldWorld world;
  TScript script;
  CStartDlg start;
};

// The login button hides while the server does not answer and shows again when it does; with CAN CC 0 the exit
// button does nothing.
TEST_P(StartWindowTest, LoginFollowsTheLinkAndExitNeedsCanCc) {
  // With CC at 0 the exit tap must bring no question and leave the window, as the steps below
  // check.
  g_Settings.CAN.CC = 0;
  WaitForStart("the start window");
  // The short echo settings written in the constructor let the login button follow the flag within
  // the step's wait.
  script.Do([] { g_linkUp = false; });
  script.WaitFor([this] { return !IsWindowVisible(GetDlgItem(start.hwnd, CStartDlg::kLoginButton)); },
                 "the login button to hide");
  script.Do([this] { SaveScreenshot(driver, start.hwnd, "start-link-down", GetParam()); });
  script.Do([] { g_linkUp = true; });
  script.WaitFor([this] { return IsWindowVisible(GetDlgItem(start.hwnd, CStartDlg::kLoginButton)) != 0; },
                 "the login button to show");
  script.Do([this] { TapControl(driver, start.hwnd, CStartDlg::kExitButton); });
  // The check is a step after the tap, so the tap's messages were handled first; CC goes to 1 only
  // then, and the second tap brings the question.
  script.Do([this] {
    EXPECT_EQ(driver.TopMessageBox(), nullptr);
    EXPECT_TRUE(IsWindow(start.hwnd));
    g_Settings.CAN.CC = 1;
    TapControl(driver, start.hwnd, CStartDlg::kExitButton);
  });
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the exit question");
  script.Do([this] { driver.Answer(IDYES); });
  Run();
}

// A wrong password leads back to the start window; the right one to the settings, where the address and a checked
// port are entered and saved, and the exit, once confirmed, ends the program.
TEST_P(StartWindowTest, SettingsChangeTheServerAndEndTheProgram) {
  WaitForStart("the start window");
  // This first entry is expected to be refused and to lead back to the start window rather than to
  // the settings.
  Enter([this] { TapControl(driver, start.hwnd, CStartDlg::kSettingsButton); }, u"123456");
  WaitForStart("the start window after a wrong password");
  Enter([this] { TapControl(driver, start.hwnd, CStartDlg::kSettingsButton); }, ServicePassword());
  WaitForSettings("the settings");
  script.Do([this] { SaveScreenshot(driver, Screen(), "settings", GetParam()); });
  // An address no connection could use is refused, with a message, and the address stays.
  std::u16string before;
  script.Do([this, &before] { before = WindowText(GetDlgItem(Screen(), CSettingsDlg::kAddressLabel)); });
  // "1..2" has an empty part between its dots, which IsDottedAddress refuses, as the address cases
  // below show.
  Enter([this] { TapControl(driver, Screen(), CSettingsDlg::kAddressButton); }, u"1..2");
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the address's error");
  script.Do([this] {
    SaveScreenshot(driver, driver.TopMessageBox(), "settings-bad-address", GetParam());
    EXPECT_EQ(driver.MessageBoxes().back().text, GetString(kTextBadAddress));
    EXPECT_EQ(driver.MessageBoxes().back().caption, GetString(kTitleError));
    driver.Answer(IDOK);
  });
  WaitForSettings("the settings after the address's error");
  script.Do([this, &before] {
    EXPECT_EQ(WindowText(GetDlgItem(Screen(), CSettingsDlg::kAddressLabel)), before);
    EXPECT_NE(g_Settings.SERV.IP, "1..2");
  });
  Enter([this] { TapControl(driver, Screen(), CSettingsDlg::kAddressButton); }, u"10.0.0.7");
  WaitForSettings("the settings after the address");
  Enter([this] { TapControl(driver, Screen(), CSettingsDlg::kPortButton); }, u"70000");
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the port's error");
  script.Do([this] {
    SaveScreenshot(driver, driver.TopMessageBox(), "settings-bad-port", GetParam());
    driver.Answer(IDOK);
  });
  WaitForSettings("the settings after the error");
  script.Do([this] {
    EXPECT_EQ(g_Settings.SERV.PORT, 1);
    EXPECT_EQ(WindowText(GetDlgItem(Screen(), CSettingsDlg::kAddressLabel)), u"10.0.0.7: 1");
  });
  Enter([this] { TapControl(driver, Screen(), CSettingsDlg::kPortButton); }, u"611");
  WaitForSettings("the settings after the port");
  // Save comes before Close: the checks back at the start window read the registry values and the
  // settings file that saving wrote.
  TapSettings(CSettingsDlg::kSaveButton);
  TapSettings(CSettingsDlg::kCloseButton);
  WaitForStart("the start window after the settings");
  script.Do([this] {
    // Both stores are checked: the IP and Port values under the settings key, and the SERV element
    // of the XML file.
    auto key = os::RegistryKey::Open(SETTINGS_REGISTRY_KEY, false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("IP").value_or(""), "10.0.0.7");
    EXPECT_EQ(key->ReadNumber("Port").value_or(0), 611u);
    EXPECT_NE(SettingsFile().find("<SERV IP=\"10.0.0.7\" PORT=\"611\""), std::string::npos) << SettingsFile();
  });
  Enter([this] { TapControl(driver, start.hwnd, CStartDlg::kSettingsButton); }, ServicePassword());
  WaitForSettings("the settings again");
  script.Do([this] { EXPECT_EQ(WindowText(GetDlgItem(Screen(), CSettingsDlg::kAddressLabel)), u"10.0.0.7: 611"); });
  // The exit asks first: No keeps the settings open, and only the second exit, answered Yes, ends
  // the program for Run.
  TapSettings(CSettingsDlg::kExitButton);
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the exit question");
  script.Do([this] { driver.Answer(IDNO); });
  WaitForSettings("the settings after no");
  TapSettings(CSettingsDlg::kExitButton);
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the exit question again");
  script.Do([this] { driver.Answer(IDYES); });
  Run();
}

// A log-in whose rights answer is an error answer: the waiter sees why and is back at the start window, the queue
// that held the former waiter's message was emptied, and no message poll asks for the code that REGIS took.
TEST_P(StartWindowTest, ALogInThatFailsLeavesNobodyForTheMessagePoll) {
  // A scripted server for this test alone, pointed at through the world's settings.
  handheldserver::TScriptedServer server;
  ASSERT_TRUE(server.Start());
  world.PointAt(server.Port());
  // Canned replies per command: REGIS is a success, RIGHTS comes back as an error answer, and MSGS
  // holds a message that must never be asked for.
  server.SetReplyText("REGIS", "1\n1002\nAnna\n1\nTIME\n2026\n12\n13\n21\n45\n0\n\r");
  server.SetReplyBytes("RIGHTS", clienttest::AnswerBytes("RIGHTS", std::string_view("1002", 5), 133));
  server.SetReplyText("MSGS", "MSGS:7:0:0:For waiter 1002\n\r");
  // Queued as if left by an earlier waiter; the failed log-in must empty the queue, so the unread
  // count ends at 0.
  CServerMessage former;
  former.Text = u"For the waiter before";
  QueueServerMessage(former);
  g_Settings.CAN.CC = 1;

  WaitForStart("the start window");
  Enter([this] { TapControl(driver, start.hwnd, CStartDlg::kLoginButton); }, u"1002");
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the registration's error");
  script.Do([this] {
    EXPECT_EQ(driver.MessageBoxes().back().caption, GetString(kTitleError));
    EXPECT_EQ(driver.MessageBoxes().back().text, GetString(69));
    driver.Answer(IDOK);
  });
  WaitForStart("the start window after the failed log-in");
  // The server is captured by reference and outlives every step; only REGIS and RIGHTS reached it,
  // and a poll now finds no waiter code.
  script.Do([this, &server] {
    EXPECT_TRUE(g_pSession->m_WaiterCode.empty());
    EXPECT_EQ(UnreadMessageCount(), 0);
    EXPECT_EQ(g_bPaymentAllowed.load(), 0);
    EXPECT_EQ(g_pSession->PollMessages(), 0) << "nobody to poll for";
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"REGIS", "RIGHTS"}));
    TapControl(driver, start.hwnd, CStartDlg::kExitButton);
  });
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the exit question");
  script.Do([this] { driver.Answer(IDYES); });
  Run();
  // Stopped before its commands are looked at, so the list checked below is final.
  server.Stop();
  for (const std::string& command : server.Commands()) EXPECT_NE(command, "MSGS");
}

// A print.xml that names a port no printer has is refused at start, and the start window says so.
// A print.xml whose port no printer has is told at start in the language of the settings, and the boxes' buttons
// speak it too.
void StartWindowTest::RefusedPrintFileIsTold(int slot, const std::u16string& text, const char* screenshot) {
  // Written before Run creates the start window, so the start reads a port other than IRDA or BT
  // and refuses the file.
  std::ofstream(world.Root() / "Telvra" / "print.xml") << "<PRINT Port=\"COM3\" What=\"All\"/>";
  g_Settings.CAN.CC = 1;
  // Both the setting and the live slot are set, so the message text and the boxes' buttons come in
  // that slot's language.
  g_Settings.LANG.Use = slot;
  SetLanguageSlot(slot);
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the printing's error");
  script.Do([this, text, screenshot] {
    SaveScreenshot(driver, driver.TopMessageBox(), screenshot, GetParam());
    EXPECT_EQ(driver.MessageBoxes().back().caption, GetString(kTitleError));
    EXPECT_EQ(driver.MessageBoxes().back().text, text);
    // The box's own OK button must carry the slot's word too, not only its message text.
    EXPECT_EQ(ControlText(GetDlgItem(driver.TopMessageBox(), IDOK)), GetString(kTextOk));
    driver.Answer(IDOK);
  });
  WaitForStart("the start window");
  script.Do([this] {
    // No print queue exists after the refusal, since the file was not used.
    EXPECT_EQ(g_pPrintQueue, nullptr);
    TapControl(driver, start.hwnd, CStartDlg::kExitButton);
  });
  script.WaitFor([this] { return driver.TopMessageBox() != nullptr; }, "the exit question");
  script.Do([this] {
    EXPECT_EQ(ControlText(GetDlgItem(driver.TopMessageBox(), IDYES)), GetString(kTextYes));
    EXPECT_EQ(ControlText(GetDlgItem(driver.TopMessageBox(), IDNO)), GetString(kTextNo));
    driver.Answer(IDYES);
  });
  Run();
}

// Slot 12 is expected to give the English message below.
TEST_P(StartWindowTest, APrintFileNamingAnUnknownPortIsToldAtStart) {
  RefusedPrintFileIsTold(12, u"print.xml names the printer port \"COM3\", not IRDA or BT: the file is not used. Bills are not "
                             u"printed.",
                         "start-print-file-refused");
}

// Slot 0 is expected to give the Russian message below.
TEST_P(StartWindowTest, ARussianHandheldTellsTheRefusedPrintFileInRussian) {
  RefusedPrintFileIsTold(0, u"В print.xml указан порт принтера \"COM3\", а не IRDA или BT: файл не используется. Счета не "
                            u"печатаются.",
                         "start-print-file-refused-ru");
  // These checks run after Run returned, so the slot is still in force for GetString then.
  EXPECT_EQ(GetString(kTextOk), std::u16string(u"ОК"));
  EXPECT_EQ(GetString(kTextYes), std::u16string(u"Да"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, StartWindowTest, testing::Values(kNormalScreen, kHighResScreen),
                         [](const testing::TestParamInfo<TScreenSize>& info) { return LayoutName(info.param); });

// The service password is a setting: the registry value replaces the program's default.
TEST(ServicePasswordTest, TheRegistryValueReplacesTheDefault) {
  // The world is named for this test alone, so the registry write below starts from a fresh state.
  THandheldDriver driver(kNormalScreen);
  THandheldWorld world("ServicePassword");
  const std::u16string builtIn = ServicePassword();
  // Only the built-in value's length, six characters, is checked, not its digits.
  EXPECT_EQ(builtIn.size(), 6u);
  auto key = os::RegistryKey::Open(SETTINGS_REGISTRY_KEY, true);
  ASSERT_TRUE(key);
  // ServicePassword is asked again after the write, so the value must be read after the write and
  // not kept from the first call.
  ASSERT_TRUE(key->WriteString(kServicePasswordValue, "4711"));
  EXPECT_EQ(ServicePassword(), u"4711");
}

TEST(AddressEntryTest, OnlyFourNumbersFrom0To255AreAnAddress) {
  // An address needs four parts, each 0 to 255, with no leading zero, no empty part and no fifth
  // part.
  const struct {
    const char16_t* text;
    bool address;
  } cases[] = {{u"10.0.0.7", true},      {u"0.0.0.0", true},       {u"255.255.255.255", true},
               {u"1..2", false},         {u"1.2.3", false},        {u"1.2.3.4.5", false},
               {u"256.0.0.1", false},    {u"010.0.0.1", false},    {u".1.2.3", false},
               {u"1.2.3.", false},       {u"1.2.3.4.", false},     {u"1234.0.0.1", false},
               {u"", false}};
  // The text is turned into UTF-8 only for the failure message.
  for (const auto& c : cases) EXPECT_EQ(IsDottedAddress(c.text), c.address) << WideToUtf8(c.text);
}

struct PortCase {
  const char16_t* text;
  int port;
};

TEST(PortEntryTest, OnlyWholeNumbersFrom1To65535AreAPort) {
  // 0 marks a refused text: "00611" still gives 611, so leading zeros are allowed in a port though
  // not in an address part, while "123456" is above 65535 and gives 0.
  const PortCase cases[] = {{u"611", 611}, {u"1", 1}, {u"65535", 65535}, {u"0", 0},   {u"65536", 0},
                            {u"70000", 0}, {u"", 0},  {u"6.1", 0},      {u"00611", 611}, {u"123456", 0}};
  for (const PortCase& c : cases) EXPECT_EQ(ParsePort(c.text), c.port) << WideToUtf8(c.text);
}

}  // namespace
