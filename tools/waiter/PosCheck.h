// The proof of a shift against the POS simulator: what the waiters noted, table by table, is what the POS server
// holds, every dish once with its modifiers (a combo with its components), seat and course; and the printed bill
// lists the order. Header only: tests that run the POS simulator in-process include it and link the simulator.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/pos/SimOrders.h"
#include "tools/waiter/Handheld.h"
#include "tools/waiter/Notes.h"

namespace waiter {

// One line of a POS order as the proof reads it.
struct TPosDish {
  std::int32_t id = 0;
  bool combo = false;
  std::int32_t quantity = 0;
  std::int32_t seat = 0;
  std::int32_t course = 0;  // the session's course code
  bool draft = false;
  std::vector<std::int32_t> modifiers;  // sorted; a combo's component dishes with their modifiers
  std::int64_t amount = 0;               // hundredths, modifiers included
};

inline std::vector<TPosDish> PosDishes(const simpos::SimOrder& order) {
  std::vector<TPosDish> dishes;
  for (const simpos::SimSession& session : order.sessions) {
    for (const simpos::SimDish& d : session.dishes) {
      TPosDish dish{d.id, d.combo, d.quantity, d.seat, session.courseCode, session.isDraft, {},
                    simpos::SimOrderBook::DishAmount(d)};
      for (const simpos::SimModifier& m : d.modifiers) dish.modifiers.push_back(m.id);
      for (const simpos::SimComponent& c : d.components) {
        dish.modifiers.push_back(c.id);
        for (const simpos::SimModifier& m : c.modifiers) dish.modifiers.push_back(m.id);
      }
      std::sort(dish.modifiers.begin(), dish.modifiers.end());
      dishes.push_back(std::move(dish));
    }
  }
  return dishes;
}

inline std::string DescribeDish(std::int32_t id, bool combo, std::int32_t quantity, std::int32_t seat,
                                std::int32_t course, const std::vector<std::int32_t>& modifiers) {
  std::string text = (combo ? "combo " : "dish ") + std::to_string(id) + " x" + std::to_string(quantity) +
                     " seat " + std::to_string(seat) + " course " + std::to_string(course) + " with";
  for (std::int32_t m : modifiers) text += " " + std::to_string(m);
  return text;
}

// The waiter's open or last order of a table on the POS server (null when there is none).
inline const simpos::SimOrder* FindPosOrder(const simpos::SimOrderBook& book, const std::string& table,
                                            const std::string& waiterCode) {
  const simpos::SimOrder* found = nullptr;
  for (const auto& visit : book.Visits())
    for (const auto& order : visit->orders)
      if (order->tableCode == table && order->waiterCode == waiterCode && (!found || !order->closed)) found = order.get();
  return found;
}

// What differs between the noted order and the POS order: every noted dish must be there once, as noted, and
// nothing else. `activeCourse` is the order server's [DRAFTTODO] ActiveCourseCode, the course of dishes saved
// before any separator; `draftCourses` the courses whose sessions are held back (until they are fired).
inline std::vector<std::string> CompareWithPos(const TTableNote& note, const simpos::SimOrder& order,
                                               std::int32_t activeCourse, const std::vector<std::int32_t>& draftCourses) {
  std::vector<std::string> problems;
  std::vector<TPosDish> pos = PosDishes(order);
  for (const TNoteDish& noted : note.dishes) {
    std::vector<std::int32_t> modifiers = noted.modifiers;
    std::sort(modifiers.begin(), modifiers.end());
    const std::int32_t course = noted.course == kActiveCourse ? activeCourse : noted.course;
    const bool draft = std::find(draftCourses.begin(), draftCourses.end(), course) != draftCourses.end();
    const auto match = std::find_if(pos.begin(), pos.end(), [&](const TPosDish& d) {
      return d.id == noted.id && d.combo == noted.combo && d.quantity == noted.quantity && d.seat == noted.seat &&
             d.course == course && d.draft == draft && d.modifiers == modifiers;
    });
    if (match == pos.end()) {
      problems.push_back("missing on the POS server: " +
                         DescribeDish(noted.id, noted.combo, noted.quantity, noted.seat, course, modifiers) +
                         (draft ? " (draft)" : ""));
    } else {
      pos.erase(match);
    }
  }
  for (const TPosDish& d : pos)
    problems.push_back("on the POS server but not ordered: " +
                       DescribeDish(d.id, d.combo, d.quantity, d.seat, d.course, d.modifiers) + (d.draft ? " (draft)" : ""));
  return problems;
}

// What differs between a printed bill and the noted order: each dish's line (its name cut to the bill's name column)
// with its quantity, and the sum at the bottom equal to `total` (hundredths).
inline std::vector<std::string> CompareWithBill(const TTableNote& note, const TPrintedBill& bill, std::int64_t total,
                                                std::size_t nameWidth = 19) {
  std::vector<std::string> problems;
  std::vector<std::string> lines = bill.lines;
  for (const TNoteDish& noted : note.dishes) {
    std::string name = noted.name.substr(0, nameWidth);
    name.resize(nameWidth, ' ');
    char quantity[16];
    std::snprintf(quantity, sizeof quantity, " %3.1f", noted.quantity / 1000.0);
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(name + quantity, 0) == 0;
    });
    if (line == lines.end()) problems.push_back("not on the bill: " + name + quantity);
    else lines.erase(line);
  }
  char sum[32];
  std::snprintf(sum, sizeof sum, "%10.2f", double(total) / 100.0);
  // The sum is the bill's last line with text.
  auto last = std::find_if(bill.lines.rbegin(), bill.lines.rend(), [](const std::string& l) { return !l.empty(); });
  if (last == bill.lines.rend() || last->find(sum) == std::string::npos)
    problems.push_back("the bill's sum is not" + std::string(sum) + ": " +
                       (last == bill.lines.rend() ? std::string("an empty bill") : *last));
  return problems;
}

}  // namespace waiter
