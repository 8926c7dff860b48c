// A waiter at the handheld's screens: log-in, the main screen, opening tables, and the end of a visit.
#include "tools/waiter/Waiter.h"

#include <mutex>

#include "client/core/ClientSettings.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/controls/KeyboardDlg.h"
#include "client/controls/Layout.h"
#include "client/screens/MainDlg.h"
#include "client/screens/NewOrderDlg.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "client/screens/StartDlg.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"
#include "tools/waiter/Handheld.h"
#include "tools/waiter/Screens.h"

using namespace gui;

namespace waiter {

namespace {

constexpr int kPrintBillText = 62;    // "Print Bill?"
constexpr int kExitText = 47;         // "Are you sure?"
constexpr int kPrecheckText = 43;     // "There was a bill printed to this order. ... Continue?"
constexpr int kPaidText = 67;         // "The order payed off. Change: %s"
constexpr UINT kInputEdit = 5000;     // the text input dialog's edit field
constexpr int kMinuteMs = 60000;
constexpr int kPaymentAttempts = 3;

// Texts of the boxes a failed exchange with the order server shows, which the client recovers from by itself.
constexpr int kConnectionErrors[] = {22, 23, 68, 69};

std::string Narrow(std::u16string_view text) { return WideToUtf8(text); }

// Whether the box shows messages from the POS server: each one its arrival time ("hh.mm:sss") and text, under the
// "Message" title of the handheld's language.
bool IsServerMessageBox(const MessageBoxRecord& box) {
  const std::u16string_view t = box.text;
  auto digit = [&](std::size_t i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
  return box.caption == GetString(kTitleMessage) && t.size() > 10 && digit(0) && digit(1) && t[2] == u'.' && digit(3) && digit(4) &&
         t[5] == u':' && digit(6) && digit(7) && digit(8) && t[9] == u'\n';
}

// The boxes of a failed exchange: the connection messages, and an error the order server passes on from the POS
// server (shown in a box titled "Error").
bool IsConnectionError(const MessageBoxRecord& box) {
  for (int text : kConnectionErrors)
    if (box.text == GetString(text)) return true;
  return box.caption == GetString(kTitleError);
}

// The POS server's messages of a box: every second line after a time line.
std::vector<std::u16string> MessageTexts(const std::u16string& text) {
  std::vector<std::u16string> found;
  std::size_t start = 0;
  for (;;) {
    const std::size_t time = text.find(u'\n', start);
    if (time == std::u16string::npos) break;
    std::size_t end = text.find(u"\n\n", time + 1);
    found.push_back(text.substr(time + 1, end == std::u16string::npos ? std::u16string::npos : end - time - 1));
    if (end == std::u16string::npos) break;
    start = end + 2;
  }
  return found;
}

// The slot of the waiter's order of a table: the order is named by the table's code, or by the table's name on
// the hall plan when the POS server names its orders so; -1 when the waiter has none.
int TableSlot(const CTableList& tables, const std::u16string& table) {
  const int slot = tables.IndexOfName(table);
  if (slot >= 0 || !g_pSession->m_pHallPlans) return slot;
  for (const CHallPlan& plan : *g_pSession->m_pHallPlans) {
    if (const CPlanTablePos* position = plan.FindTablePos(table)) {
      const int named = tables.IndexOfName(WideView(position->name));
      if (named >= 0) return named;
    }
  }
  return -1;
}

const CTableOrder* TableOrder(const CTableList& tables, const std::u16string& table) {
  const int slot = TableSlot(tables, table);
  return slot >= 0 ? tables.At(slot) : nullptr;
}

bool AllSent(const CTableList& tables) {
  for (int i = 0; i < tables.Size(); ++i) {
    const CTableOrder* order = tables.At(i);
    if (!order || order->state == 0) continue;
    if (order->state != 2 || order->localNew) return false;
    for (const COrderItem& line : order->lines)
      if (!line.sent && !line.IsSeparator()) return false;
  }
  return true;
}

}  // namespace

TWaiter::TWaiter(TScript& script, test::Driver& driver, const TRestaurantMenu& restaurant, std::string name,
                 std::u16string code)
    : script_(script), driver_(driver), restaurant_(restaurant), name_(std::move(name)), code_(std::move(code)) {}

void TWaiter::Say(const std::string& line) { script_.Say(name_ + ": " + line); }

// Says the line with the table the waiter works at when the script gets there in place of "%s".
void TWaiter::SayAtTable(const std::string& line) {
  script_.Do([this, line] {
    const std::size_t at = line.find("%s");
    script_.Narrate(name_ + ": " + (at == std::string::npos ? line : line.substr(0, at) + table_ + line.substr(at + 2)));
  });
}

bool TWaiter::Interrupt() {
  HWND box = driver_.TopMessageBox();
  if (!box) return false;
  const MessageBoxRecord* record = nullptr;
  for (const MessageBoxRecord& b : driver_.MessageBoxes())
    if (b.hwnd == box) record = &b;
  if (!record) return false;
  if (record->answer != 0) return true;  // answered: it closes when the loop runs
  if (IsServerMessageBox(*record)) {
    for (std::u16string& text : MessageTexts(record->text)) {
      script_.Narrate("  " + name_ + " reads a message from the POS server: " + Narrow(text));
      messages_.push_back(std::move(text));
    }
    driver_.Answer(IDOK);
    return true;
  }
  if (tolerateConnectionErrors_ && IsConnectionError(*record)) {
    script_.Narrate("  " + name_ + " confirms: " + Narrow(record->text));
    failures_.push_back(record->text);
    driver_.Answer(IDOK);
    return true;
  }
  return false;
}

void TWaiter::Until(std::string what, std::function<bool()> condition, int seconds) {
  script_.WaitFor(what, [this, what, condition] {
    // The boxes that come up while this waiter's steps run are this waiter's to read.
    script_.SetInterruption([this] { return Interrupt(); });
    if (HWND box = driver_.TopMessageBox()) {
      for (const MessageBoxRecord& b : driver_.MessageBoxes()) {
        if (b.hwnd == box && b.answer == 0) {
          script_.Fail(name_ + " met a box while waiting for " + what + ": " + Narrow(b.caption) + ": " +
                       Narrow(b.text));
          return false;
        }
      }
      return false;
    }
    return condition();
  }, seconds);
}

// Waits for a box with this text (a GetString index, read as a prefix for a formatted one) and answers it.
void TWaiter::AnswerBox(int text, int button, bool prefix) {
  script_.WaitFor("the box \"" + Narrow(GetString(text)) + "\"", [this, text, button, prefix] {
    HWND box = driver_.TopMessageBox();
    if (!box) return false;
    for (const MessageBoxRecord& b : driver_.MessageBoxes()) {
      if (b.hwnd != box || b.answer != 0) continue;
      std::u16string expected(GetString(text));
      if (prefix) expected = expected.substr(0, expected.find(u'%'));
      if (prefix ? b.text.rfind(expected, 0) != 0 : b.text != expected) {
        script_.Fail(name_ + " expected the box \"" + Narrow(expected) + "\" but got: " + Narrow(b.text));
        return false;
      }
      boxes_.push_back(b.text);
      script_.Narrate("  " + name_ + " answers: " + Narrow(b.text));
      driver_.Answer(button);
      return true;
    }
    return false;
  });
}

void TWaiter::TapKeys(const std::u16string& digits) {
  for (char16_t c : digits) {
    const UINT key = c == u'.' ? 216 : c == u'0' ? 215
                   : c <= u'3' ? 211 + (c - u'1') : c <= u'6' ? 207 + (c - u'4') : 203 + (c - u'7');
    script_.Do([this, key] { TapRect(driver_, GetKeyTargetWindow(), NumPadKeyRect(key)); });
  }
  script_.Do([this] { TapRect(driver_, GetKeyTargetWindow(), NumPadKeyRect(CNumPadDlg::kOkKey)); });
}

// ---- the start window and the main screen ----

void TWaiter::LogIn() {
  Say("logs in with code " + Narrow(code_));
  Until("the start window", [this] { return start_ && Showing(start_->hwnd) && GetKeyTargetWindow() == start_->hwnd; });
  script_.Do([this] { TapControl(driver_, start_->hwnd, CStartDlg::kLoginButton); });
  Until("the number pad", [] { return IsNumPad(GetKeyTargetWindow()); });
  TapKeys(code_);
  Until("the main screen", [] { return MainScreen() != nullptr; });
  script_.Do([this] {
    script_.Narrate("  the main screen shows " + Narrow(g_pSession->m_WaiterName) + "'s tables");
  });
}

void TWaiter::OnMainScreen(std::string what, std::function<void(CMainDlg&)> action) {
  Until(std::move(what), [action] {
    CMainDlg* main = MainScreen();
    if (!main) return false;
    action(*main);
    return true;
  });
}

void TWaiter::ShowTablesAs(bool plan) {
  Until(plan ? "the hall plan" : "the table cells", [this, plan] {
    CMainDlg* main = MainScreen();
    if (!main) return false;
    if (plan && !Showing(GetDlgItem(main->hwnd, CMainDlg::kPlanToggle))) return false;  // the plans still load
    if (main->PlanMode() == plan) return true;
    TapControl(driver_, main->hwnd, CMainDlg::kPlanToggle);
    return false;
  });
}

void TWaiter::OpenTableOnPlan(const TNewTable& table) {
  Say("opens table " + Narrow(table.table) + " on the hall plan for " + std::to_string(table.guests) + " guests");
  ShowTablesAs(true);
  // The table's plan comes up with the next-plan button; the table is tapped where the plan shows it.
  Until("table " + Narrow(table.table) + " on the hall plan", [this, table] {
    CMainDlg* main = MainScreen();
    if (!main || !main->PlanMode() || !main->PlanView()) return false;
    int x = 0;
    int y = 0;
    if (!main->PlanView()->TablePopupPos(table.table, x, y)) {
      TapCell(driver_, main->hwnd, main->PlanPanel(), int(CMainDlg::kNextPlan));
      return false;
    }
    driver_.Tap(main->hwnd, x + ByLayout(50, 25), y + 10);
    return true;
  });
  DescribeNewTable(table, false);
  AwaitOrderDialog(table.table);
}

void TWaiter::OpenTableByNumber(const TNewTable& table) {
  Say("opens table " + Narrow(table.table) + " by its number for " + std::to_string(table.guests) + " guests");
  ShowTablesAs(false);
  OnMainScreen("a free table cell", [this](CMainDlg& main) {
    const CTableList* tables = g_pSession->m_pTables.get();
    for (int k = 0; k < CMainDlg::kCellsPerPage; ++k) {
      const CTableOrder* order = tables->At(main.CurrentPage() * CMainDlg::kCellsPerPage + k);
      if (order && order->state != 0) continue;
      TapCell(driver_, main.hwnd, main.TablePanel(), int(CMainDlg::kFirstTableCell) + k);
      return;
    }
    script_.Fail(name_ + " found no free table cell on the page");
  });
  DescribeNewTable(table, true);
  AwaitOrderDialog(table.table);
}

void TWaiter::DescribeNewTable(const TNewTable& table, bool chooseTable) {
  Until("the new-order dialog", [] { return IsNewOrder(GetKeyTargetWindow()); });
  script_.Do([this, table, chooseTable] {
    HWND dialog = GetKeyTargetWindow();
    const int index = IndexOf(dialog, CNewOrderDlg::kTableCombo, table.table);
    if (index < 0) return script_.Fail("the new-order dialog offers no table " + Narrow(table.table));
    if (chooseTable) Choose(dialog, CNewOrderDlg::kTableCombo, index);
    else if (WindowText(GetDlgItem(dialog, CNewOrderDlg::kTableCombo)) != table.table)
      return script_.Fail("the new-order dialog does not show the table picked on the plan");
    Choose(dialog, CNewOrderDlg::kGuestsCombo, table.guests - 1);
  });
  for (std::size_t i = 0; i < table.labels.size(); ++i) {
    const std::u16string label = table.labels[i];
    script_.Do([this, i] {
      HWND list = GetDlgItem(GetKeyTargetWindow(), CNewOrderDlg::kSeatList);
      TapListRow(driver_, list, int(i));
    });
    script_.Do([this] { TapControl(driver_, GetKeyTargetWindow(), CNewOrderDlg::kRenameButton); });
    Until("the label's input", [] { return GetDlgItem(GetActiveWindow(), kInputEdit) != nullptr; });
    script_.Do([this, label] {
      SetFocus(GetDlgItem(GetActiveWindow(), kInputEdit));
      driver_.Type(u"\b\b\b\b" + label);
    });
    script_.Do([this] { driver_.TapCentre(CKeyboardDlg::Instance()->Key(CKeyboardDlg::kEnterKey)->hwnd); });
    Until("the new-order dialog again", [] {
      return IsNewOrder(GetKeyTargetWindow()) && GetActiveWindow() == GetKeyTargetWindow();
    });
  }
  script_.Do([this] { TapControl(driver_, GetKeyTargetWindow(), CNewOrderDlg::kOkButton); });
}

void TWaiter::OpenTable(const std::u16string& table) {
  Say("opens table " + Narrow(table));
  ShowTablesAs(false);
  // The page that shows the table's cell, then the cell; a printed bill is confirmed.
  Until("the cell of table " + Narrow(table), [this, table] {
    CMainDlg* main = MainScreen();
    if (!main) return false;
    const int slot = TableSlot(*g_pSession->m_pTables, table);
    if (slot < 0) {
      std::string names;
      for (int i = 0; i < g_pSession->m_pTables->Size(); ++i)
        if (const CTableOrder* order = g_pSession->m_pTables->At(i); order && order->state != 0)
          names += " \"" + Narrow(order->Name()) + "\"";
      script_.Fail(name_ + " has no table " + Narrow(table) + " among" + names);
      return false;
    }
    const int page = slot / CMainDlg::kCellsPerPage;
    if (page != main->CurrentPage()) {
      TapCell(driver_, main->hwnd, main->PagePanel(),
              int(page > main->CurrentPage() ? CMainDlg::kPageNext : CMainDlg::kPagePrevious));
      return false;
    }
    TapCell(driver_, main->hwnd, main->TablePanel(), int(CMainDlg::kFirstTableCell) + slot % CMainDlg::kCellsPerPage);
    return true;
  });
  script_.Expand([this, table] {
    const CTableOrder* order = TableOrder(*g_pSession->m_pTables, table);
    if (order && order->preCheck) AnswerBox(kPrecheckText, IDYES);
  });
  AwaitOrderDialog(table);
}

void TWaiter::AwaitOrderDialog(const std::u16string& table) {
  Until("the order dialog of table " + Narrow(table), [] { return OrderScreen() != nullptr; });
  script_.Do([this, table] {
    table_ = Narrow(table);
    course_ = kActiveCourse;
    courseHeld_ = false;
    const CTableOrder* order = TableOrder(*g_pSession->m_pTables, table);
    seat_ = order && order->currentSeat >= 0 ? order->currentSeat + 1 : 0;
    notes_.Table(table_);
  });
}

void TWaiter::AwaitMessages(std::size_t count) {
  Say("waits for the POS server's messages");
  Until("a message from the POS server", [this, count] { return MainScreen() && messages_.size() >= count; });
}

void TWaiter::Synchronise() {
  Say("synchronises");
  OnMainScreen("the synchronisation button", [this](CMainDlg& main) {
    TapControl(driver_, main.hwnd, CMainDlg::kSyncButton);
  });
  AwaitMainScreenAfterExchange("the synchronisation");
}

void TWaiter::AwaitMainScreenAfterExchange(std::string what) {
  Until("the main screen after " + what, [this] {
    if (!MainScreen()) return false;
    if (!tolerateConnectionErrors_ && g_pSession->LastSyncResult() != SYNC_RESULT_OK)
      script_.Fail(name_ + "'s synchronisation failed with result " + std::to_string(g_pSession->LastSyncResult()));
    return true;
  });
}

void TWaiter::AwaitTables(std::string what, std::function<bool(const CTableList&)> condition) {
  // The main screen's periodic synchronisation comes when its minutes have passed; the clock is moved on to it
  // whenever the main screen waits idle.
  Until(what, [this, condition] {
    {
      // A synchronisation holds the session while it rebuilds the list: it is looked at again once that has ended.
      std::unique_lock<std::recursive_mutex> hold(g_pSession->m_Lock, std::try_to_lock);
      if (!hold.owns_lock()) return false;
      if (condition(*g_pSession->m_pTables)) return true;
    }
    if (MainScreen()) AdvanceManualClock(std::uint64_t(std::max(1, g_Settings.TIMES.Sync)) * kMinuteMs);
    return false;
  });
}

void TWaiter::AwaitEverythingSent() {
  Say("waits until the handheld has sent everything");
  AwaitTables("every order sent", [](const CTableList& tables) { return AllSent(tables); });
}

void TWaiter::AwaitTable(const std::u16string& table, bool present) {
  AwaitTables("table " + Narrow(table) + (present ? " on the main screen" : " gone from the main screen"),
              [table, present](const CTableList& tables) {
                const CTableOrder* order = TableOrder(tables, table);
                return present ? order && order->state == 2 : !order || order->state == 0;
              });
}

void TWaiter::LogOff() {
  Say("logs off");
  // Unread messages are shown first; the log-off is tapped again once they are read.
  Until("the start window after log-off", [this] {
    if (start_ && Showing(start_->hwnd) && GetKeyTargetWindow() == start_->hwnd && !CMainDlg::Current()) return true;
    if (CMainDlg* main = MainScreen()) TapControl(driver_, main->hwnd, CMainDlg::kLogOffButton);
    return false;
  });
}

void TWaiter::ExitProgram() {
  Say("switches the handheld off");
  Until("the start window", [this] { return start_ && Showing(start_->hwnd) && GetKeyTargetWindow() == start_->hwnd; });
  script_.Do([this] { TapControl(driver_, start_->hwnd, CStartDlg::kExitButton); });
  AnswerBox(kExitText, IDYES);
}

// ---- the end of a visit ----

void TWaiter::Save() {
  SayAtTable("saves table %s's order and sends it");
  TapOrderCommand(COrderDlg::kSave);
  AwaitMainScreenAfterExchange("sending the order");
  script_.Do([this] {
    for (TNoteDish& dish : CurrentNote().dishes) dish.sent = true;
  });
}

void TWaiter::AskForBill() {
  SayAtTable("asks for table %s's bill");
  TapOrderCommand(COrderDlg::kBill);
  AnswerBox(kPrintBillText, IDYES);
  AwaitMainScreenAfterExchange("the bill request");
}

void TWaiter::PrintBill() {
  SayAtTable("prints table %s's bill");
  script_.Do([this] { billsBefore_ = handheld_ ? handheld_->PrintedBills().size() : 0; });
  TapOrderCommand(COrderDlg::kCalculator);
  // The print thread sends the bill to the printer in its own time.
  Until("the bill out of the printer", [this] {
    return !handheld_ || handheld_->Setup().printerLibrary.empty() || handheld_->PrintedBills().size() > billsBefore_;
  });
}

void TWaiter::Pay(const std::u16string& sum) {
  SayAtTable("takes table %s's payment" + (sum.empty() ? std::string() : " of " + Narrow(sum)));
  PayAttempt(sum, 1);
  Until("the main screen after the payment", [] { return MainScreen() != nullptr; });
  script_.Do([this] { CurrentNote().paid = true; });
}

// A failed payment leaves the dialog as it was, after its box: the waiter tries again, a few times at most.
void TWaiter::PayAttempt(const std::u16string& sum, int attempt) {
  TapOrderCommand(COrderDlg::kPay);
  Until("the number pad for the payment", [] { return IsNumPad(GetKeyTargetWindow()); });
  script_.Expand([this, sum] {
    // Without a sum the waiter takes what the pad shows as due ("To pay 12.50").
    std::u16string typed = sum;
    if (typed.empty()) {
      const std::u16string due = WindowText(GetDlgItem(GetKeyTargetWindow(), CNumPadDlg::kSecondLabelId));
      const std::size_t digits = due.find_first_of(u"0123456789");
      if (digits == std::u16string::npos) return script_.Fail("the number pad shows no sum due: " + Narrow(due));
      typed = due.substr(digits);
    }
    script_.Narrate("  " + name_ + " types " + Narrow(typed));
    TapKeys(typed);
  });
  script_.WaitFor("the payment's outcome", [this, sum, attempt] {
    if (HWND box = driver_.TopMessageBox()) {
      for (const MessageBoxRecord& b : driver_.MessageBoxes()) {
        if (b.hwnd != box || b.answer != 0) continue;
        const std::u16string paid(GetString(kPaidText));
        if (b.text.rfind(paid.substr(0, paid.find(u'%')), 0) != 0) {
          script_.Fail(name_ + " expected the payment's change but got: " + Narrow(b.text));
          return false;
        }
        script_.Narrate("  " + name_ + " answers: " + Narrow(b.text));
        boxes_.push_back(b.text);
        driver_.Answer(IDOK);
        return true;
      }
      return false;
    }
    // Back in the order dialog with no box: the payment failed and its box was confirmed.
    if (!OrderScreen()) return false;
    if (attempt >= kPaymentAttempts) {
      script_.Fail(name_ + "'s payment failed " + std::to_string(attempt) + " times");
      return false;
    }
    script_.Narrate("  " + name_ + " tries the payment again");
    PayAttempt(sum, attempt + 1);
    return true;
  });
}

}  // namespace waiter
