// The two-waiter shift on the demo restaurant, and its proof.
#include "tools/waiter/Shift.h"

#include <filesystem>
#include <ostream>

#include "tools/waiter/DemoOrders.h"
#include "tools/waiter/Turn.h"

namespace waiter {

namespace {

// The demo restaurant (data/demo/restaurant.xml).
using namespace demo;
constexpr std::int32_t kPizzaExtras = 5140, kExtraCheese = 5141;
constexpr std::int32_t kKidsParts = 5150, kNuggets = 5151, kKidsJuice = 5153;
constexpr std::int64_t kCard = 1000;
constexpr const char* kPromo = "AUTUMN";
constexpr const char* kVoidReason = "2";  // "Kitchen error"

const char* kAnnasCode = "1";
const char* kIvansCode = "1002";

// The last bill a handheld printed for a table: a bill begins with "Order: " and the order's name, which ends with
// the table's code ("Order: Table 5").
const TPrintedBill* LastBillOf(const std::vector<TPrintedBill>& bills, const std::string& table) {
  const std::string ending = " " + table;
  const TPrintedBill* last = nullptr;
  for (const TPrintedBill& bill : bills) {
    if (bill.lines.empty()) continue;
    const std::string& head = bill.lines.front();
    if (head.size() >= ending.size() && head.compare(head.size() - ending.size(), ending.size(), ending) == 0)
      last = &bill;
  }
  return last;
}

}  // namespace

TShift::TShift(gui::test::Driver& driver, TShiftSetup setup)
    : driver_(driver),
      setup_(std::move(setup)),
      script_(driver),
      anna_(script_, driver, restaurant_, "Anna", u"1"),
      ivan_(script_, driver, restaurant_, "Ivan", u"1002"),
      desk_(setup_.orderServer, setup_.pos) {
  restaurant_.Load(setup_.restaurantFile, restaurantError_);
  script_.SetNarration(setup_.narration);
  script_.SetFailureShot(setup_.failureShot);
  auto handheld = [this](const std::string& name, const std::string& folder) {
    THandheldSetup h;
    h.name = name;
    h.deviceRoot = (std::filesystem::path(setup_.deviceRoot) / folder).string();
    h.server = setup_.orderServer;
    h.printerLibrary = setup_.printerLibrary;
    h.printFile = setup_.printFile;
    return std::make_unique<THandheld>(h);
  };
  annasHandheld_ = handheld("Anna's handheld", "anna");
  ivansHandheld_ = handheld("Ivan's handheld", "ivan");
  const bool recovering = static_cast<bool>(setup_.trouble);
  anna_.TolerateConnectionErrors(recovering);
  ivan_.TolerateConnectionErrors(recovering);
}

bool TShift::Turn(THandheld& handheld, TWaiter& waiter, std::string& error) {
  if (setup_.narration) *setup_.narration << "== " << handheld.Name() << " is switched on" << std::endl;
  return PlayTurn(handheld, script_, {&waiter}, error);
}

bool TShift::Play(std::string& error) {
  if (!restaurantError_.empty()) {
    error = restaurantError_;
    return false;
  }
  AnnaOpensHerTables();
  if (!Turn(*annasHandheld_, anna_, error)) return false;
  IvanTakesHisTable();
  TheDesk();
  IvanBillsHisTable();
  if (!Turn(*ivansHandheld_, ivan_, error)) return false;
  AnnaPaysAndCloses();
  return Turn(*annasHandheld_, anna_, error);
}

void TShift::Trouble(bool failing) {
  if (!setup_.trouble) return;
  script_.Do([this, failing] {
    if (failing) script_.Narrate("  (the POS server is about to fail once)");
    setup_.trouble(failing);
  });
}

// Saves and sends; when the exchange failed, the handheld sends what is left with its periodic synchronisation.
void TShift::Send(TWaiter& waiter) {
  Trouble(true);
  waiter.Save();
  waiter.AwaitEverythingSent();
  Trouble(false);
}

void TShift::PayAndPrint(TWaiter& waiter, const std::u16string& table) {
  waiter.OpenTable(table);
  waiter.PrintBill();
  Trouble(true);
  waiter.Pay();
  Trouble(false);
}

void TShift::AnnaOpensHerTables() {
  anna_.LogIn();
  if (setup_.awaitMessages) anna_.AwaitMessages(1);
  anna_.OpenTableOnPlan({u"5", 3, {u"Ann", u"Bob"}});
  OrderTableFive(anna_);
  Send(anna_);
  // Table 7 by its number: a Greek salad and a pizza with extra cheese, a cheesecake and the pelmeni by their codes.
  anna_.OpenTableByNumber({u"7", 2, {}});
  anna_.AddDish(kGreekSalad);
  anna_.AddDish(kMargherita);
  anna_.AddModifier(kPizzaExtras, kExtraCheese);
  anna_.AddDishByCode(u"191");
  anna_.AddDishByCode(kPelmeniCode);
  Send(anna_);
  // Table 7 orders a tiramisu: with the demo's print.xml the second save's ticket holds the tiramisu alone.
  anna_.OpenTable(u"7");
  anna_.AddDish(kTiramisu);
  Send(anna_);
  anna_.LogOff();
  anna_.ExitProgram();
}

void TShift::IvanTakesHisTable() {
  ivan_.LogIn();
  if (setup_.awaitMessages) ivan_.AwaitMessages(1);
  // Table 22 on the bar's plan (the third): a kids' combo with two of its parts and a pizza.
  ivan_.OpenTableOnPlan({u"22", 2, {u"Liz"}});
  ivan_.AddDish(kKidsCombo);
  ivan_.AddModifier(kKidsParts, kNuggets);
  ivan_.AddModifier(kKidsParts, kKidsJuice);
  ivan_.ChooseSeat(2);
  ivan_.AddDish(kPepperoni);
  Send(ivan_);
}

void TShift::AtTheDesk(const std::string& what, std::function<bool(std::string& error)> request) {
  script_.Do([this, what, request] {
    script_.Narrate(what + " (over the handheld protocol: the handheld has no screen for it)");
    std::string error;
    if (!request(error)) script_.Fail(what + ": " + error);
  });
}

void TShift::TheDesk() {
  AtTheDesk("Anna applies the discount card " + std::to_string(kCard) + " with the promo code " + kPromo +
                " to table 5",
            [this](std::string& error) {
              if (!desk_.ApplyCard(kAnnasCode, "5", kCard, kPromo, cardHolder_, error)) return false;
              script_.Narrate("  the card holder: " + cardHolder_);
              anna_.Notes().Table("5").card = std::to_string(kCard);
              anna_.Notes().Table("5").promo = kPromo;
              return true;
            });
  AtTheDesk("Anna tells the kitchen to fire table 5's held course", [this](std::string& error) {
    if (!desk_.FireHeldCourses(kAnnasCode, "5", error)) return false;
    for (TNoteDish& dish : anna_.Notes().Table("5").dishes) dish.held = false;
    return true;
  });
  AtTheDesk("Anna moves the Greek salad from table 7 to table 5", [this](std::string& error) {
    if (!desk_.TransferDish(kAnnasCode, "7", "5", kGreekSalad, error)) return false;
    anna_.Notes().Move("7", "5", kGreekSalad);
    return true;
  });
  AtTheDesk("Ivan voids table 22's pizza, sent already (the kitchen spoilt it)", [this](std::string& error) {
    if (!desk_.VoidSentDish(kIvansCode, "22", kPepperoni, kVoidReason, error)) return false;
    ivan_.Notes().Remove("22", kPepperoni);
    return true;
  });
}

// Ivan may not take payments (the POS server gives him no payment right): he prints the bill, asks for it (the POS
// server prints the pre-check), and the guests pay at the till; the table leaves his handheld.
void TShift::IvanBillsHisTable() {
  ivan_.Synchronise();  // the void reaches the handheld
  ivan_.OpenTable(u"22");
  ivan_.PrintBill();
  ivan_.AskForBill();
  script_.Do([this] {
    script_.Narrate("The guests of table 22 pay at the till (the POS server's cashier)");
    std::vector<TPosOrder> orders;
    std::string error;
    const TPosOrder* order = ReadPosOrders(setup_.pos, orders, error) ? FindPosOrder(orders, "22", kIvansCode) : nullptr;
    if (!order) return script_.Fail("table 22 at the till: " + (error.empty() ? "no open order" : error));
    if (!order->bill) return script_.Fail("table 22 at the till: the pre-check was not printed");
    if (!PayAtPos(setup_.pos, *order, kAnnasCode, error)) return script_.Fail("table 22 at the till: " + error);
    ivan_.Notes().Table("22").paid = true;
  });
  ivan_.AwaitTable(u"22", false);
  ivan_.LogOff();
  ivan_.ExitProgram();
}

void TShift::AnnaPaysAndCloses() {
  anna_.LogIn();
  // The moved salad and the card's discount came with the log-in's synchronisation.
  PayAndPrint(anna_, u"5");
  PayAndPrint(anna_, u"7");
  anna_.AwaitTable(u"5", false);
  anna_.AwaitTable(u"7", false);
  anna_.LogOff();
  anna_.ExitProgram();
}

std::vector<std::string> TShift::Check() {
  std::vector<std::string> problems;
  std::vector<TPosOrder> orders;
  std::string error;
  if (!ReadPosOrders(setup_.pos, orders, error)) return {error};
  struct TWaiterAt {
    TWaiter& waiter;
    const char* code;
    THandheld& handheld;
  };
  for (const TWaiterAt& w : {TWaiterAt{anna_, kAnnasCode, *annasHandheld_}, TWaiterAt{ivan_, kIvansCode, *ivansHandheld_}}) {
    const std::vector<TPrintedBill> bills = w.handheld.PrintedBills();
    for (const auto& [table, note] : w.waiter.Notes().Tables()) {
      const std::string at = w.waiter.Name() + "'s table " + table + ": ";
      const TPosOrder* order = FindPosOrder(orders, table, w.code);
      if (!order) {
        problems.push_back(at + "no order on the POS server");
        continue;
      }
      if (setup_.narration) *setup_.narration << "The POS server holds " << DescribePosOrder(*order) << std::endl;
      for (const std::string& p : CompareWithPos(note, *order, setup_.activeCourse)) problems.push_back(at + p);
      if (note.card != order->card || note.promo != order->promo)
        problems.push_back(at + "the card and promo code are \"" + order->card + "\" and \"" + order->promo + "\"");
      if (note.paid == order->open) problems.push_back(at + (note.paid ? "paid but open" : "closed but not paid"));
      if (!note.paid) continue;
      const TPrintedBill* bill = LastBillOf(bills, table);
      if (!bill) {
        problems.push_back(at + "no printed bill");
        continue;
      }
      for (const std::string& p : CompareWithBill(note, *bill, order->Total())) problems.push_back(at + p);
    }
  }
  return problems;
}

}  // namespace waiter
