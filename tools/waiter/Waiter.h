// A waiter at the handheld's real screens: every action a waiter takes (log in, open a table on the hall plan or by
// number, order dishes from the menu or by code with their modifiers, a combo with its components, seats and
// courses, save and send, ask for the bill, print it, pay, void a line, log off) added to a script as the taps and
// keys a person would make, each one waited for until the screen it needs is up. What the waiter entered is kept
// in notes for the proof, each dish as the restaurant's data file names it; messages from the POS server are read
// and confirmed whenever they come.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/waiter/Notes.h"
#include "tools/waiter/Restaurant.h"
#include "tools/waiter/Script.h"

class CStartDlg;
class CMainDlg;
class COrderDlg;
class CTableOrder;
class CTableList;

namespace gui::test {
class Driver;
}

namespace waiter {

class THandheld;

// A table's new order: the table, its guests and the labels of the first seats (the others keep their numbers).
struct TNewTable {
  std::u16string table;
  int guests = 1;
  std::vector<std::u16string> labels;
};

class TWaiter {
 public:
  // `restaurant` is the menu the notes take the dishes' names, combo flags and components' dishes from; it outlives
  // the waiter.
  TWaiter(TScript& script, gui::test::Driver& driver, const TRestaurantMenu& restaurant, std::string name,
          std::u16string code);

  // The start window the next log-in begins on, and the handheld in the waiter's hands (its printer's output).
  void SetStartWindow(CStartDlg* start) { start_ = start; }
  void SetHandheld(const THandheld* handheld) { handheld_ = handheld; }
  // With a POS server that fails now and then, the boxes of a failed exchange (a lost connection, an error the
  // server passes on) are read and confirmed when they come, and the client is left to catch up by itself;
  // otherwise any box nobody expects stops the script.
  void TolerateConnectionErrors(bool on) { tolerateConnectionErrors_ = on; }
  bool ToleratesConnectionErrors() const { return tolerateConnectionErrors_; }

  const std::string& Name() const { return name_; }
  TOrderNotes& Notes() { return notes_; }
  const TOrderNotes& Notes() const { return notes_; }
  // The texts of the POS server's messages the waiter read.
  const std::vector<std::u16string>& MessagesRead() const { return messages_; }
  // The boxes the waiter answered as the steps expected them, and the boxes of failed exchanges confirmed besides.
  const std::vector<std::u16string>& BoxesAnswered() const { return boxes_; }
  const std::vector<std::u16string>& FailuresConfirmed() const { return failures_; }

  // ---- the start window and the main screen ----
  void LogIn();
  // Opens a free table picked on the hall plan: the new-order dialog with that table, guests and labels.
  void OpenTableOnPlan(const TNewTable& table);
  // Opens a new order from a free table cell, the table chosen by its number in the new-order dialog.
  void OpenTableByNumber(const TNewTable& table);
  // Opens the waiter's open order of that table from its cell.
  void OpenTable(const std::u16string& table);
  // Waits on the main screen until the waiter has read that many messages from the POS server in all.
  void AwaitMessages(std::size_t count);
  // Taps the main screen's synchronisation button and waits for the exchange to end.
  void Synchronise();
  // Waits on the main screen, the clock moved on to each periodic synchronisation, until the waiter's working list
  // shows the table as the server sent it, or no longer shows it: the client catches up by itself.
  void AwaitTable(const std::u16string& table, bool present);
  // The same until the handheld has sent every line of every table.
  void AwaitEverythingSent();
  void LogOff();
  // Leaves the program from the start window; the program's loop ends.
  void ExitProgram();

  // ---- the order dialog ----
  // A dish or combo through the menu's folders from the root; a combo opens its components.
  void AddDish(std::int32_t dish);
  // A dish by its code on the number pad.
  void AddDishByCode(const std::u16string& code);
  // A modifier of a group of the current dish, or a component of the current combo; the group is opened first
  // when the dish's groups show.
  void AddModifier(std::int32_t group, std::int32_t modifier);
  // A modifier of the current line's modifier (a sub-modifier) from a group of the modifier's own scheme, which
  // shows once the modifier was chosen.
  void AddSubModifier(std::int32_t group, std::int32_t modifier);
  // Back one level of the menu (a combo's components done, a group done).
  void Back();
  void MenuRoot();
  // The seat new dishes get from now on (from 1), chosen in the seat dialog; the dish the waiter was at keeps its
  // own seat.
  void ChooseSeat(int seat);
  // A course separator after the order's last group, from the seat dialog's courses page: the dishes entered after
  // it are served with that course.
  void AddCourse(std::int32_t course);
  // Taps the dish's last line in the order list and deletes it with its modifiers, before it was ever sent.
  void VoidDish(std::int32_t dish);
  // Saves the order and waits for the synchronisation that sends it to end on the main screen.
  void Save();
  // Asks for the bill (the POS server prints the pre-check) and waits for the synchronisation to end.
  void AskForBill();
  // Prints the whole bill on the portable printer and waits until it is out.
  void PrintBill();
  // Pays the order with that sum as typed on the number pad (empty: the sum the pad shows as due) and confirms the
  // change.
  void Pay(const std::u16string& sum = {});

  // Runs `check` on the order dialog's table order once the dialog is up (for a test to look at what it shows).
  void OnOrder(std::function<void(COrderDlg&, CTableOrder&)> check);
  // Runs `action` once the main screen is up with no box open.
  void OnMainScreen(std::string what, std::function<void(CMainDlg&)> action);

 private:
  // Waits with every box that may come answered, failing at once on a box nobody expects.
  void Until(std::string what, std::function<bool()> condition, int seconds = TScript::kDefaultSeconds);
  bool Interrupt();
  // Waits for a box with this text (a GetString index; with `prefix` the text up to its first "%") and answers it.
  void AnswerBox(int text, int button, bool prefix = false);
  void Say(const std::string& line);
  void SayAtTable(const std::string& line);
  // Taps the digits (and ".") on the number pad in use, then its OK key.
  void TapKeys(const std::u16string& digits);
  void ShowTablesAs(bool plan);
  void AwaitOrderDialog(const std::u16string& table);
  void PayAttempt(const std::u16string& sum, int attempt);
  void OpenSeatDialog();
  void CloseSeatDialog();
  void AwaitMainScreenAfterExchange(std::string what);
  void AwaitTables(std::string what, std::function<bool(const CTableList&)> condition);
  void TapOrderCommand(unsigned id);
  void TapPanelEntry(int cellKind, std::int32_t ident);
  bool TapShownEntry(COrderDlg& dialog, int cellKind, std::int32_t ident);
  void OpenGroup(std::int32_t group);
  void ExpandSubModifier(std::int32_t group, std::int32_t modifier);
  void NoteModifier(std::int32_t modifier, bool component);
  void DescribeNewTable(const TNewTable& table, bool chooseTable);
  void NoteDish(std::int32_t dish);
  // A dish, modifier, group or folder by its name in the restaurant's data, for the narration.
  std::string ItemName(std::int32_t ident) const;
  TTableNote& CurrentNote();

  TScript& script_;
  gui::test::Driver& driver_;
  const TRestaurantMenu& restaurant_;
  std::string name_;
  std::u16string code_;
  CStartDlg* start_ = nullptr;
  const THandheld* handheld_ = nullptr;
  std::size_t billsBefore_ = 0;
  bool tolerateConnectionErrors_ = false;
  TOrderNotes notes_;
  std::string table_;           // the table whose order dialog the waiter works in
  int seat_ = 0;                // the seat chosen for new dishes, 0 none
  std::int32_t course_ = kActiveCourse;  // the course of this visit's last separator
  bool courseHeld_ = false;             // that course is a draft course
  int voidedLine_ = -1;
  std::vector<std::u16string> messages_;
  std::vector<std::u16string> boxes_;
  std::vector<std::u16string> failures_;
};

}  // namespace waiter
