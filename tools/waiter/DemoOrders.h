// Orders a waiter enters on the demo restaurant (data/demo), shared by the shift and the tests.
#pragma once

#include <cstdint>

namespace waiter {

class TWaiter;

// The demo restaurant's dishes and courses that the orders below use.
namespace demo {
inline constexpr std::int32_t kRibeye = 1015, kBusinessLunch = 1188, kTiramisu = 1092, kGarlicBread = 1066,
                              kGreekSalad = 1055, kMargherita = 1079, kKidsCombo = 1190, kPepperoni = 1080;
inline constexpr char16_t kPelmeniCode[] = u"121";  // "Пельмени домашние", a name only Cyrillic letters print
inline constexpr std::int32_t kMainCourse = 3, kHoldCourse = 5;  // the hold course is held back (a draft course)
}  // namespace demo

// Table 5 of three guests, in its open order dialog: a coffee by its code with oat milk for the first guest; the
// main course: a steak with its doneness, side and a sauce for the first, a business lunch with its components
// (the cod with its own side) for the second; the dessert for the third held back until the kitchen is told; and a
// garlic bread taken back before it is sent.
void OrderTableFive(TWaiter& waiter);

}  // namespace waiter
