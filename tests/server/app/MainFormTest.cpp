// The main window's model without a window: port resolution from WBX7.ini and the registry, the status grid, the
// watchdog warning, the password-locked configuration page and the save button.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/os/Registry.h"
#include "platform/os/TempDir.h"
#include "server/app/MainForm.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "TestNames.h"

namespace {

// The carriage-return code, which PwdEditKeyPress takes as Enter and so as submitting the
// password; any other key leaves the edit's text as it is.
constexpr char kEnter = 13;

// Runs the form's model against a temporary folder that holds the registry file and WBX7.LOG, with
// each service swapped for a lambda that records what it was asked, so no window opens and the
// process never exits.
class MainFormTest : public ::testing::Test {
 protected:
  // Settings are reset first so each test starts from defaults and then sets only the g_WBX fields
  // it needs before CreatedForm.
  void SetUp() override {
    ResetSettings();
    os::SetRegistryFile(m_dir.File("Registry.reg"));
    InitLog(m_dir.File("WBX7.LOG"));
    // Log lines are numbered from 1 again, which lets
    // FormCreateFillsCaptionGridAndLogsTheStartLine look for "1  ".
    ResetLogCounter();
    // Both services append to m_calls, so the port test can check their order; PortResolved
    // records g_WBX.iPortNumber at the moment it is called, not at the end.
    m_services.StartListener = [this] { m_calls.push_back("listen"); };
    m_services.PortResolved = [this] { m_calls.push_back("port " + std::to_string(g_WBX.iPortNumber)); };
    // Only the caption held in m_presentWindow exists; by default that is kWatchdogCaption, so no
    // warning is shown unless a test changes it.
    m_services.WindowExists = [this](const std::string& caption) { return caption == m_presentWindow; };
    m_services.ShowMessage = [this](const std::string& text) { m_messages.push_back(text); };
    // The exit code is only recorded; m_exitCode stays empty when the form never asks to exit.
    m_services.ExitProcess = [this](int code) { m_exitCode = code; };
  }
  void TearDown() override {
    CloseLog();
    os::SetRegistryFile("");
    ResetSettings();
  }

  // An ASSERT failure here returns only from this helper, not from the test that called it.
  void SetRegistryPort(const std::string& port) {
    auto key = os::RegistryKey::Open(RegistrySettingsKey(), true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->WriteString("Port", port));
  }
  // Gives nullopt when the key cannot be opened, so a value that was never written differs from an
  // empty one.
  std::optional<std::string> RegistryValue(const std::string& name) {
    auto key = os::RegistryKey::Open(RegistrySettingsKey(), false);
    return key ? key->ReadString(name) : std::nullopt;
  }
  std::string Log() const { return m_dir.Read("WBX7.LOG"); }

  // emplace destroys any form built earlier, so a reference from a previous call must not be used
  // after the next one; the loop in SaveStoresThePortAsTyped relies on this for a fresh form each
  // round.
  TKestrelMain& CreatedForm() {
    m_form.emplace(m_services);
    m_form->FormCreate();
    return *m_form;
  }

  TempDir m_dir;
  TMainFormServices m_services;
  std::vector<std::string> m_calls;
  std::vector<std::string> m_messages;
  std::optional<int> m_exitCode;
  std::string m_presentWindow = kWatchdogCaption;
  std::optional<TKestrelMain> m_form;
};

// With shown empty, FPort is expected as the decimal text of port; for "$1A2B" the port is 6699
// but FPort keeps "$1A2B".
struct PortCase {
  std::int32_t iniPort;                   // [WBX] Port; -1 when WBX7.ini has none
  std::optional<std::string> registry;    // registry value Port
  int port;                               // the listener's port
  bool logged;                            // the bad port is logged
  std::string shown = "";                 // FPort when it is not the port's decimal text (the registry's own text)
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << "ini " << c.iniPort << ", registry " << c.registry.value_or("(none)"); }

class MainFormPortTest : public MainFormTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(MainFormPortTest, ResolvesTheListenerPort) {
  const PortCase& c = GetParam();
  g_WBX.iPortNumber = c.iniPort;
  if (c.registry) SetRegistryPort(*c.registry);
  TKestrelMain& form = CreatedForm();
  EXPECT_EQ(g_WBX.iPortNumber, c.port);
  // The resolved port must appear in the same text in FPort, the port edit and grid cell [1][1].
  EXPECT_EQ(form.FPort, c.shown.empty() ? std::to_string(c.port) : c.shown);
  EXPECT_EQ(form.txtPort.Text, form.FPort);
  EXPECT_EQ(form.StatusGrid[1][1], form.FPort);
  EXPECT_EQ(Log().find("not a port number") != std::string::npos, c.logged) << Log();
  // The listener starts first and reads the port only once it is resolved.
  EXPECT_EQ(m_calls, (std::vector<std::string>{"listen", "port " + std::to_string(c.port)}));
}

// Cases with ini -1 fall back to the registry, and any unusable value, from either source, ends at
// 610 with a logged line.
INSTANTIATE_TEST_SUITE_P(
    IniAndRegistry, MainFormPortTest,
    ::testing::Values(PortCase{-1, std::nullopt, 610, false},   // neither: 610
                      PortCase{-1, "6200", 6200, false},        // the registry
                      PortCase{700, "6200", 700, false},        // WBX7.ini wins; the registry is read but ignored
                      PortCase{-1, "$1A2B", 0x1A2B, false, "$1A2B"},  // read as the system reads numbers, shown as stored
                      PortCase{-1, "abc", 610, true},           // not a number: logged, 610
                      PortCase{-1, "70000", 610, true},         // out of range
                      PortCase{-1, "0", 610, true},
                      PortCase{-1, "", 610, true},
                      PortCase{70000, std::nullopt, 610, true},
                      PortCase{0, std::nullopt, 610, true}),
    testnames::ByPrint{});

TEST_F(MainFormTest, FormCreateFillsCaptionGridAndLogsTheStartLine) {
  g_WBX.sTitle = "WBX7 bar";
  g_WBX.iPortNumber = 6300;
  g_VQ7SERV.sServIP = "10.0.0.5:2233";
  TKestrelMain& form = CreatedForm();
  EXPECT_EQ(form.Caption, "WBX7 bar");
  EXPECT_EQ(form.ApplicationTitle, "WBX7 bar");
  EXPECT_TRUE(form.Minimised);
  EXPECT_EQ(form.ActivePage, TKestrelMain::TPage::Information);
  EXPECT_EQ(form.StatusGrid[0][0], "Main Server");
  EXPECT_EQ(form.StatusGrid[1][0], "Port");
  EXPECT_EQ(form.StatusGrid[0][1], "10.0.0.5:2233");
  EXPECT_EQ(form.StatusGrid[1][1], "6300");
  // Only the first line's number is checked, so the test does not depend on the time written after
  // it.
  EXPECT_NE(Log().find("1  "), std::string::npos);
  EXPECT_NE(Log().find(" Starting (7.1.18 27.08.2013, VQ 7.4.21.324 ... )\r\n"), std::string::npos);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormTest, WarnsWhenTheWatchdogWindowIsMissing) {
  // Any caption other than kWatchdogCaption makes WindowExists false, which should bring exactly
  // one warning.
  m_presentWindow = "Sentiro";
  CreatedForm();
  EXPECT_EQ(m_messages, (std::vector<std::string>{"Sentiro7 not is running. WBX7 will work unreliably!!"}));
}

TEST_F(MainFormTest, PasswordUnlocksTheConfigurationPageUntilItIsShownAgain) {
  TKestrelMain& form = CreatedForm();
  form.ActivePage = TKestrelMain::TPage::Configuration;
  form.PagesChange();
  EXPECT_TRUE(form.PwdEdit.Enabled);
  EXPECT_EQ(form.Focus, TKestrelMain::TControl::PwdEdit);
  // Until the password is accepted, the port and adapter edits stay disabled.
  EXPECT_FALSE(form.txtPort.Enabled);
  EXPECT_FALSE(form.AdapterNumEdit.Enabled);

  // A wrong password (the case counts) empties the edit and leaves the page locked.
  form.PwdEdit.Text = "Plumbot";
  form.PwdEditKeyPress(kEnter);
  EXPECT_EQ(form.PwdEdit.Text, "");
  EXPECT_FALSE(form.Unlocked());

  // Other keys are ordinary typing.
  form.PwdEdit.Text = "plumbot";
  // Only Enter submits; the text here would be correct, yet typing 'x' must neither check it nor
  // clear it.
  form.PwdEditKeyPress('x');
  EXPECT_EQ(form.PwdEdit.Text, "plumbot");
  EXPECT_FALSE(form.Unlocked());

  form.PwdEditKeyPress(kEnter);
  EXPECT_TRUE(form.Unlocked());
  EXPECT_FALSE(form.PwdEdit.Enabled);
  EXPECT_TRUE(form.AdapterNumEdit.Enabled);

  // Leaving the page changes nothing; coming back locks it again.
  form.ActivePage = TKestrelMain::TPage::Information;
  form.PagesChange();
  EXPECT_TRUE(form.Unlocked());
  form.ActivePage = TKestrelMain::TPage::Configuration;
  form.PagesChange();
  EXPECT_FALSE(form.Unlocked());
  EXPECT_EQ(form.PwdEdit.Text, "");

  // The substring matches both "Plumbot" and "plumbot", so neither attempt may be logged.
  EXPECT_EQ(Log().find("lumbot"), std::string::npos) << "the password never reaches the log";
}

TEST_F(MainFormTest, ThePasswordIsASetting) {
  // Set before CreatedForm, so the form checks against this value, and the text accepted in the
  // earlier test is now wrong.
  g_WBX.sCfgPassword = "s3cret";
  TKestrelMain& form = CreatedForm();
  form.ActivePage = TKestrelMain::TPage::Configuration;
  form.PagesChange();
  form.PwdEdit.Text = "plumbot";
  form.PwdEditKeyPress(kEnter);
  EXPECT_FALSE(form.Unlocked());
  form.PwdEdit.Text = "s3cret";
  form.PwdEditKeyPress(kEnter);
  EXPECT_TRUE(form.Unlocked());
}

TEST_F(MainFormTest, SaveStoresPortAndAdapterAndEndsTheProcess) {
  TKestrelMain& form = CreatedForm();
  form.txtPort.Text = "700";
  form.AdapterNumEdit.Text = "3";
  form.btnSaveSettingsClick();
  EXPECT_EQ(RegistryValue("Port"), "700");
  EXPECT_EQ(RegistryValue("NBAdapter"), "3");
  EXPECT_EQ(m_exitCode, 0);
  // The exit goes straight through ExitProcess, so no termination line is written.
  EXPECT_EQ(Log().find("Normal termination"), std::string::npos) << "the save ends the process without FormClose";
}

TEST_F(MainFormTest, SaveStoresThePortAsTyped) {
  // m_exitCode is reset each round so that one save's exit cannot pass for the next; both
  // spellings must be stored as typed, not as their value.
  for (const std::string typed : {"0700", "$2BC"}) {
    m_exitCode.reset();
    TKestrelMain& form = CreatedForm();
    form.txtPort.Text = typed;
    form.btnSaveSettingsClick();
    EXPECT_EQ(RegistryValue("Port"), typed);
    EXPECT_EQ(m_exitCode, 0) << typed;
  }
}

TEST_F(MainFormTest, SaveRefusesAPortThatIsNotUsable) {
  SetRegistryPort("6400");
  TKestrelMain& form = CreatedForm();
  // Covers text, zero, one past the 16-bit range, a negative number and an empty edit; each one
  // must leave 6400 in the registry and the process running.
  for (const std::string bad : {"abc", "0", "65536", "-5", ""}) {
    m_messages.clear();
    form.txtPort.Text = bad;
    form.btnSaveSettingsClick();
    EXPECT_EQ(m_messages, (std::vector<std::string>{kBadPortText})) << bad;
    EXPECT_EQ(RegistryValue("Port"), "6400") << bad;
    EXPECT_FALSE(m_exitCode) << bad;
  }
}

TEST_F(MainFormTest, SaveThatCannotWriteTheRegistryIsLoggedAndTheServerStays) {
  TKestrelMain& form = CreatedForm();
  // A plain file named blocker stands where the registry's folder would be, so writing
  // blocker/Registry.reg fails.
  m_dir.Write("blocker", "a file where the registry's folder should be");
  os::SetRegistryFile(m_dir.File("blocker/Registry.reg"));
  form.txtPort.Text = "700";
  form.btnSaveSettingsClick();
  EXPECT_FALSE(m_exitCode);
  // The failure is logged with the handler's name as prefix, and no exit is requested.
  EXPECT_NE(Log().find("btnSaveSettingsClick: "), std::string::npos) << Log();
}

TEST_F(MainFormTest, FormCloseLogsNormalTermination) {
  TKestrelMain& form = CreatedForm();
  // FormClose, unlike the save, writes the termination line.
  form.FormClose();
  EXPECT_TRUE(form.Closed());
  EXPECT_NE(Log().find(" Normal termination\r\n"), std::string::npos);
}

}  // namespace
