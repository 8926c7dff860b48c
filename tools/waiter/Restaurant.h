// The restaurant's menu as its data file gives it (data/demo/restaurant.xml, the file the POS simulator serves), read
// here with a reader of our own: the waiters' notes take each dish's name, whether it is a combo, the dish a combo's
// component stands for and whether a course is held back from it, never from the handheld's menu, so that a name or
// flag the handheld or the order server misreads shows in the proof instead of matching itself on the printed bill.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace waiter {

struct TRestaurantDish {
  std::int32_t id = 0;
  std::string code;
  std::string name;
  bool combo = false;
};

struct TRestaurantModifier {
  std::int32_t id = 0;
  std::string name;
  std::int32_t dish = 0;  // the dish a combo's component stands for, 0 none
};

struct TRestaurantCourse {
  std::int32_t id = 0;
  std::string name;
  bool draft = false;  // held back until the kitchen is told
};

class TRestaurantMenu {
 public:
  // False with `error` when the file cannot be read or holds no menu; what was loaded before is dropped.
  bool Load(const std::string& path, std::string& error);
  bool LoadText(std::string_view text, std::string& error);

  const TRestaurantDish* Dish(std::int32_t id) const;
  const TRestaurantDish* DishByCode(std::string_view code) const;
  const TRestaurantModifier* Modifier(std::int32_t id) const;
  const TRestaurantCourse* Course(std::int32_t id) const;
  // The name of a dish, a modifier, a modifier group or a menu folder; empty when the file has no such record.
  std::string NameOf(std::int32_t id) const;

 private:
  std::map<std::int32_t, TRestaurantDish> dishes_;
  std::map<std::int32_t, TRestaurantModifier> modifiers_;
  std::map<std::int32_t, TRestaurantCourse> courses_;
  std::map<std::int32_t, std::string> names_;  // folders and modifier groups
};

}  // namespace waiter
