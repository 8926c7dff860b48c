// The order server's main window as a model: its status page, its password-gated configuration page and its
// handlers. A view (a real window, or none when the server runs headless) shows these fields and calls these
// handlers; the model itself needs no window.
#pragma once

#include <functional>
#include <optional>
#include <string>

// What the window shows and how it is laid out, for the view.
namespace MainFormLayout {
inline constexpr const char* kDesignCaption = "WBX2";
inline constexpr const char* kInformationCaption = "Information";
inline constexpr const char* kConfigurationCaption = "Configuration";
inline constexpr const char* kPasswordLabel = "Password: ";
inline constexpr char kPasswordChar = '*';
inline constexpr const char* kConnectionGroup = "Connection:";
inline constexpr const char* kPortLabel = "TCP/IP Port";
inline constexpr const char* kSaveButton = "Save changes and close";
// The status grid: 2 columns, 2 rows, no fixed column, disabled, no scroll bars.
inline constexpr int kGridColumns = 2;
inline constexpr int kGridRows = 2;
inline constexpr int kGridRowHeight = 20;
inline constexpr int kGridColumnWidths[kGridColumns] = {334, 187};
}  // namespace MainFormLayout

// The watchdog's window caption, looked for at start.
inline constexpr const char* kWatchdogCaption = "Sentiro7";
inline constexpr const char* kWatchdogMissingText = "Sentiro7 not is running. WBX7 will work unreliably!!";
// The save button's answer to a port it will not store.
inline constexpr const char* kBadPortText =
    "The TCP/IP port must be a whole number from 1 to 65535. Nothing was saved.";
// The port used when neither WBX7.ini nor the registry gives a usable one.
inline constexpr int kDefaultListenPort = 610;

// A port text as the system reads numbers (decimal, or hexadecimal after "$" or "0x"), when it names a TCP port
// from 1 to 65535.
std::optional<int> ParsePort(const std::string& text);

// What the window needs from the rest of the server and from the screen. The server gives the real ones; tests give
// their own. Any left empty does nothing (WindowExists: counts as present).
struct TMainFormServices {
  std::function<void()> StartListener;                    // starts the handheld listener
  std::function<void()> PortResolved;                     // lets the listener read the resolved port
  std::function<bool(const std::string&)> WindowExists;   // is a top-level window with this caption there?
  std::function<void(const std::string&)> ShowMessage;    // a message box the user closes
  std::function<void(int)> ExitProcess;                   // ends the process at once with this code
};

struct TFormEdit {
  std::string Text;
  bool Enabled = true;
};

class TKestrelMain {
 public:
  enum class TPage { Information, Configuration };
  enum class TControl { None, PwdEdit, txtPort, AdapterNumEdit };

  explicit TKestrelMain(TMainFormServices services);

  // --- what the view shows ---
  std::string Caption = MainFormLayout::kDesignCaption;
  std::string ApplicationTitle = MainFormLayout::kDesignCaption;
  bool Minimised = true;
  TPage ActivePage = TPage::Information;
  std::string StatusGrid[MainFormLayout::kGridColumns][MainFormLayout::kGridRows];  // [column][row]
  TFormEdit PwdEdit{"", true};
  TFormEdit txtPort{"", false};
  TFormEdit AdapterNumEdit{"0", false};
  TControl Focus = TControl::None;
  // The listener port as text: shown in txtPort and in the status grid.
  std::string FPort;
  // Called after a handler changed what the window shows.
  std::function<void()> OnChange;

  // --- handlers ---
  // Start line in the log, listener, caption and title, port resolution, status grid, the watchdog check.
  void FormCreate();
  // After the view switched ActivePage: showing the configuration page locks it again.
  void PagesChange();
  // A key typed into the password edit (its text already up to date): Enter unlocks the page on the right password
  // and empties the edit otherwise.
  void PwdEditKeyPress(char Key);
  // Stores the port and adapter number in the registry and ends the process, so that the watchdog starts the server
  // again with the new port. A port that is not a number from 1 to 65535 is refused with a message.
  void btnSaveSettingsClick();
  // The window closes: the log says so and the process ends.
  void FormClose();

  bool Closed() const { return m_closed; }
  bool Unlocked() const { return !PwdEdit.Enabled && txtPort.Enabled; }

 private:
  void ResolvePort();
  void FillStatusGrid();
  void Changed();

  TMainFormServices m_services;
  bool m_closed = false;
};

// The start line of the log.
inline constexpr const char* kStartLine = "Starting (7.1.18 27.08.2013, VQ 7.4.21.324 ... )";
