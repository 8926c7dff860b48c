// The demo restaurant's orders.
#include "tools/waiter/DemoOrders.h"

#include "tools/waiter/Waiter.h"

namespace waiter {

namespace {

constexpr std::int32_t kDoneness = 5001, kMediumRare = 5003, kSides = 5020, kGrilledVegetables = 5024,
                       kMashedPotatoes = 5022, kSauces = 5010, kPepperSauce = 5013;
constexpr std::int32_t kLunchSoup = 5100, kTomatoSoup = 5102, kLunchMain = 5110, kCod = 5112, kLunchDrink = 5120,
                       kBlackTea = 5122;
constexpr std::int32_t kMilk = 5030, kOatMilk = 5032;

}  // namespace

void OrderTableFive(TWaiter& waiter) {
  using namespace demo;
  // The order of calls matters: a seat or course is chosen before the dishes meant for it, and
  // each AddModifier or AddSubModifier call follows the dish it belongs to, pairing a group code
  // from above with one of that group's options.
  waiter.ChooseSeat(1);
  waiter.AddDishByCode(u"207");
  waiter.AddModifier(kMilk, kOatMilk);
  waiter.AddCourse(kMainCourse);
  waiter.AddDish(kRibeye);
  waiter.AddModifier(kDoneness, kMediumRare);
  waiter.AddModifier(kSides, kGrilledVegetables);
  waiter.AddModifier(kSauces, kPepperSauce);
  waiter.ChooseSeat(2);
  waiter.AddDish(kBusinessLunch);
  waiter.AddModifier(kLunchSoup, kTomatoSoup);
  waiter.AddModifier(kLunchMain, kCod);
  waiter.AddSubModifier(kSides, kMashedPotatoes);  // the cod's own required side
  waiter.AddModifier(kLunchDrink, kBlackTea);
  // The hold course is chosen before seat 3's dishes, so the tiramisu is the dish kept back until
  // the kitchen is told.
  waiter.AddCourse(kHoldCourse);
  waiter.ChooseSeat(3);
  waiter.AddDish(kTiramisu);
  waiter.AddDish(kGarlicBread);
  // The garlic bread is added and then voided before anything is sent.
  waiter.VoidDish(kGarlicBread);
}

}  // namespace waiter
