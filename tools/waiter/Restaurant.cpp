// Reading the restaurant's data file for the waiters' notes.
#include "tools/waiter/Restaurant.h"

#include <fstream>
#include <iterator>

#include <pugixml.hpp>

namespace waiter {

// Load reads the whole file as raw bytes and hands it to LoadText. When the file cannot be opened,
// it resets the menu itself, because LoadText never runs in that case, so a failed Load never
// leaves an older menu behind.
bool TRestaurantMenu::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *this = TRestaurantMenu();
    error = "the restaurant's data " + path + " cannot be opened";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (LoadText(text, error)) return true;
  // LoadText's own message gets the path in front, e.g. "the restaurant's data x.xml: no dishes
  // (Restaurant/MenuItems)".
  error = "the restaurant's data " + path + ": " + error;
  return false;
}

// The menu's records: dishes (MenuItems: SaleObjectType 2 marks a combo), modifier groups holding their modifiers
// (ModiGroups: a modifier's Dish is the dish a combo's component stands for), courses (Kurses: Draft 1 holds one
// back) and folders (CategList).
bool TRestaurantMenu::LoadText(std::string_view text, std::string& error) {
  *this = TRestaurantMenu();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    error = std::string("not XML: ") + parsed.description();
    return false;
  }
  // Without a Restaurant element this node is empty, and pugixml gives empty child ranges for an
  // empty node. Every loop then runs zero times, and the load ends with "no dishes".
  const pugi::xml_node restaurant = doc.child("Restaurant");
  for (const pugi::xml_node& item : restaurant.child("MenuItems").children("Item")) {
    TRestaurantDish dish;
    // as_int yields 0 for a missing or non-numeric Ident, and such records are skipped below. A
    // repeated Ident overwrites the earlier record, so the last one in the file wins.
    dish.id = item.attribute("Ident").as_int();
    dish.code = item.attribute("Code").value();
    dish.name = item.attribute("Name").value();
    dish.combo = item.attribute("SaleObjectType").as_int() == 2;
    if (dish.id > 0) dishes_[dish.id] = std::move(dish);
  }
  for (const pugi::xml_node& group : restaurant.child("ModiGroups").children("Item")) {
    // Group names and folder names share names_. Folders are read later, so a folder whose Ident
    // equals a group's replaces the group's name.
    if (const std::int32_t id = group.attribute("Ident").as_int(); id > 0) names_[id] = group.attribute("Name").value();
    for (const pugi::xml_node& entry : group.child("RIChildItems").children("TModifier")) {
      TRestaurantModifier modifier;
      modifier.id = entry.attribute("Ident").as_int();
      modifier.name = entry.attribute("Name").value();
      modifier.dish = entry.attribute("Dish").as_int();
      // Modifiers are keyed by Ident across all groups, so a modifier listed in two groups keeps
      // the last entry read.
      if (modifier.id > 0) modifiers_[modifier.id] = std::move(modifier);
    }
  }
  for (const pugi::xml_node& item : restaurant.child("Kurses").children("Item")) {
    TRestaurantCourse course;
    course.id = item.attribute("Ident").as_int();
    course.name = item.attribute("Name").value();
    // Only a Draft of exactly 1 holds a course back; a missing attribute reads as 0.
    course.draft = item.attribute("Draft").as_int() == 1;
    if (course.id > 0) courses_[course.id] = std::move(course);
  }
  for (const pugi::xml_node& folder : restaurant.child("CategList").children("Item"))
    if (const std::int32_t id = folder.attribute("Ident").as_int(); id > 0) names_[id] = folder.attribute("Name").value();
  // Only dishes are required: a file without modifier groups, courses or folders still loads, with
  // those maps empty.
  if (dishes_.empty()) {
    error = "no dishes (Restaurant/MenuItems)";
    return false;
  }
  return true;
}

const TRestaurantDish* TRestaurantMenu::Dish(std::int32_t id) const {
  const auto it = dishes_.find(id);
  return it == dishes_.end() ? nullptr : &it->second;
}

const TRestaurantDish* TRestaurantMenu::DishByCode(std::string_view code) const {
  // DishByCode is a linear scan in ascending id order, so with a repeated code the dish with the
  // lowest id is found.
  for (const auto& [id, dish] : dishes_)
    if (dish.code == code) return &dish;
  return nullptr;
}

const TRestaurantModifier* TRestaurantMenu::Modifier(std::int32_t id) const {
  const auto it = modifiers_.find(id);
  return it == modifiers_.end() ? nullptr : &it->second;
}

const TRestaurantCourse* TRestaurantMenu::Course(std::int32_t id) const {
  const auto it = courses_.find(id);
  return it == courses_.end() ? nullptr : &it->second;
}

// The lookup order decides clashes: an id that is both a dish and a modifier gives the dish's
// name, and names_ is asked only after both.
std::string TRestaurantMenu::NameOf(std::int32_t id) const {
  if (const TRestaurantDish* dish = Dish(id)) return dish->name;
  if (const TRestaurantModifier* modifier = Modifier(id)) return modifier->name;
  const auto it = names_.find(id);
  return it == names_.end() ? std::string() : it->second;
}

}  // namespace waiter
