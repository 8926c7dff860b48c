// A restaurant's shift of two waiters on the demo restaurant, played on the real handheld screens: Anna and Ivan
// log in on their own handhelds and read the POS server's messages, open tables on the hall plan and by number,
// order dishes with modifiers, a combo, seats and courses with a course held back, void a line, and send; a discount
// card with a promo code, a dish moved between tables, the held course fired and a sent dish voided go over the
// handheld protocol (the handheld has no screens for them); then the bills are printed and paid, and the tables
// close. The proof sets the waiters' notes, whose dishes are named as the restaurant's data file names them, against
// the POS server's orders and the printed bills.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tools/waiter/Desk.h"
#include "tools/waiter/Handheld.h"
#include "tools/waiter/PosOrders.h"
#include "tools/waiter/Restaurant.h"
#include "tools/waiter/Script.h"
#include "tools/waiter/Waiter.h"

namespace gui::test {
class Driver;
}

namespace waiter {

struct TShiftSetup {
  TAddress orderServer;      // where the handhelds send their requests: WBX7, or a kitchen relay in front of it
  TPosServer pos;            // the POS server, for the requests without a screen and for the proof
  std::string deviceRoot;    // the handhelds' folders are made under it
  std::string restaurantFile;  // the restaurant's data file the POS server serves (data/demo/restaurant.xml)
  std::string printerLibrary;  // the portable printer's library (empty: the handhelds print nothing)
  std::string printFile;       // the handhelds' print.xml (empty: none, saving prints the whole order)
  std::ostream* narration = nullptr;
  std::string failureShot;   // where the screen goes as PNG when the shift fails
  // When set, called with true at the moments a POS server that fails now and then is to fail once (before an order
  // is sent, before a payment) and with false once the handheld has caught up: the waiters then confirm the boxes of
  // failed exchanges, the client sends what is left with its periodic synchronisation, and a failed payment is
  // tried again.
  std::function<void(bool failing)> trouble;
  // The order server's [DRAFTTODO] ActiveCourseCode: the course of dishes sent before any separator.
  std::int32_t activeCourse = 0;
  // Each waiter waits after the log-in until a message of the POS server has come (the demo restaurant has some
  // for both); otherwise messages are read whenever they come.
  bool awaitMessages = true;
};

class TShift {
 public:
  TShift(gui::test::Driver& driver, TShiftSetup setup);

  // Plays the shift, turn by turn; false with the step that failed (or when the restaurant's data cannot be read).
  bool Play(std::string& error);
  // The proof: every table's noted dishes against the POS server's order (every dish once, as ordered, the card
  // and promo code where given, paid tables closed) and against the table's last printed bill. Empty when all hold.
  std::vector<std::string> Check();

  TWaiter& Anna() { return anna_; }
  TWaiter& Ivan() { return ivan_; }
  THandheld& AnnasHandheld() { return *annasHandheld_; }
  THandheld& IvansHandheld() { return *ivansHandheld_; }

 private:
  bool Turn(THandheld& handheld, TWaiter& waiter, std::string& error);
  void AnnaOpensHerTables();
  void IvanTakesHisTable();
  void TheDesk();
  void IvanBillsHisTable();
  void AnnaPaysAndCloses();
  void Trouble(bool failing);
  // A request without a screen, as a step of the script; a refusal fails the shift.
  void AtTheDesk(const std::string& what, std::function<bool(std::string& error)> request);
  void Send(TWaiter& waiter);
  void PayAndPrint(TWaiter& waiter, const std::u16string& table);

  gui::test::Driver& driver_;
  TShiftSetup setup_;
  TScript script_;
  TRestaurantMenu restaurant_;
  std::string restaurantError_;
  TWaiter anna_;
  TWaiter ivan_;
  std::unique_ptr<THandheld> annasHandheld_;
  std::unique_ptr<THandheld> ivansHandheld_;
  TProtocolDesk desk_;
  std::string cardHolder_;
};

}  // namespace waiter
