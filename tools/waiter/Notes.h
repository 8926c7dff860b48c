// What a waiter meant to order, table by table, as the waiter's steps enter it: every dish with its modifiers (or
// a combo with its components), its seat and its course. The shift's proof compares it with the POS server's orders.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace waiter {

// The course of a dish saved before any course separator of its save: the order server's active course.
inline constexpr int kActiveCourse = -1;

struct TNoteDish {
  std::int32_t id = 0;          // the dish or combo
  bool combo = false;
  std::int32_t quantity = 1000;  // thousandths
  std::int32_t seat = 0;         // from 1; 0 when the order has no seats
  std::int32_t course = kActiveCourse;  // the course identifier of its separator
  bool held = false;             // its course is held back (a draft course) until it is fired
  std::vector<std::int32_t> modifiers;  // a dish's modifiers; a combo's components as the dishes they stand for
  std::string name;              // the dish's name, as the bill and the kitchen show it
  bool sent = false;             // saved and synchronised
};

struct TTableNote {
  std::vector<TNoteDish> dishes;
  bool paid = false;
  std::string card;   // the discount card applied to the order
  std::string promo;  // the promo code set on it
};

class TOrderNotes {
 public:
  TTableNote& Table(const std::string& table) { return tables_[table]; }
  const TTableNote* Find(const std::string& table) const;
  // The last dish of that identifier on the table (null when there is none).
  TNoteDish* FindDish(const std::string& table, std::int32_t dish);
  // Takes the dish off the table's notes; false when it is not there.
  bool Remove(const std::string& table, std::int32_t dish);
  // Moves the dish to another table's notes (as it stands: its seat, course and modifiers).
  bool Move(const std::string& from, const std::string& to, std::int32_t dish);
  const std::map<std::string, TTableNote>& Tables() const { return tables_; }

 private:
  std::map<std::string, TTableNote> tables_;
};

}  // namespace waiter
