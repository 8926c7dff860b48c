// The POS simulator's open orders: visits with their guests, each visit's orders, each order's sessions of dishes,
// combos and modifiers, and the version numbers by which the order server refreshes its copy of them.
//
// The book lives beside the restaurant (SimRestaurant::State<SimOrderBook>()); command handlers run with the
// restaurant locked, and a test that changes orders between requests holds PosSimulator::LockRestaurant().
//
// Versions: the book counts every change. A change to an order (Touch) gives the order the book's next version;
// a change to a visit (its guests) touches all its orders; finishing a visit moves the book's version on as well,
// so a list asked for "since version v" is answered whenever anything happened after v.
//
// A command that changes an order, in short:
//
//   SimOrderBook& book = ctx.restaurant.State<SimOrderBook>();
//   SimOrder* order = book.FindOrder(visitID, orderID);
//   if (order == nullptr) return ctx.reply.Fail(SimErrorNoOrder, "Order not found");
//   SimSession& session = book.AddSession(*order, {.printed = false});
//   book.AddDish(session, {.id = 1001, .price = 450, .quantity = 1000, .seat = 1});
//   book.Touch(*order);   // new version, to-pay sum recomputed
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace simpos {

// Error numbers of the order commands' error replies.
inline constexpr int32_t SimErrorNoOrder = 20;
inline constexpr int32_t SimErrorNoTable = 21;
inline constexpr int32_t SimErrorNoWaiter = 22;
inline constexpr int32_t SimErrorBadGuests = 23;

struct SimModifier {
  int32_t id = 0;
  int64_t price = 0;
  std::string openName;  // free text of an open modifier; empty otherwise
};

// A dish inside a combo.
struct SimComponent {
  int32_t id = 0;
  int32_t uni = 0;
  std::optional<int64_t> paidAmount;  // absent until something was paid
  std::optional<int64_t> amount;
  std::vector<SimModifier> modifiers;
};

// One line of a session: a dish (with its modifiers) or a combo (with its components).
struct SimDish {
  bool combo = false;
  int32_t id = 0;
  int32_t uni = 0;   // the line's identifier, given by the book
  int64_t price = 0;
  int32_t quantity = 1000;  // thousandths of a portion
  int32_t seat = 0;         // 0: no seat attribute
  std::optional<int64_t> paidAmount;  // dishes only; absent until something was paid
  int64_t amount = 0;       // price x quantity / 1000, plus the modifiers; set by AddDish
  std::vector<SimModifier> modifiers;
  std::vector<SimComponent> components;  // combos only
};

// A course session of an order: the dishes sent together.
struct SimSession {
  int32_t sessionID = 0;
  bool printed = true;
  bool isDraft = false;
  int32_t courseCode = 0;  // 0: the session names no course
  std::vector<SimDish> dishes;
};

struct SimGuest {
  std::string label;
  bool closed = false;
};

struct SimOrder {
  int32_t orderID = 0;
  int32_t tableID = 0;
  std::string tableCode;
  std::string orderName;  // the table's name when the order was created
  int32_t waiterID = 0;
  std::string waiterCode;
  int64_t toPaySum = 0;
  bool bill = false;  // a pre-check was printed
  bool closed = false;  // paid in full: no longer among the open orders
  int64_t version = 0;
  std::vector<SimSession> sessions;
  // A personal card applied to the order's visit (empty when none) with its discount, percent off the lines, and
  // the promo code set on the order.
  std::string cardCode;
  int32_t cardDiscount = 0;
  std::string promoCode;
};

struct SimVisit {
  int32_t visitID = 0;
  bool finished = false;
  int32_t guestTypeID = 0;
  std::vector<SimGuest> guests;
  std::vector<std::unique_ptr<SimOrder>> orders;
};

// What a new order is given; the book fills in its identifier and version.
struct SimOrderHead {
  int32_t tableID = 0;
  std::string tableCode;
  std::string orderName;
  int32_t waiterID = 0;
  std::string waiterCode;
};

// What a new session is given; the book fills in its identifier.
struct SimSessionHead {
  bool printed = true;
  bool isDraft = false;
  int32_t courseCode = 0;
};

class SimOrderBook {
 public:
  // The version of the last change (0 while nothing happened).
  int64_t Version() const { return version_; }

  // A new open visit with these guests and one new order in it.
  SimOrder& CreateOrder(std::vector<SimGuest> guests, int32_t guestTypeID, SimOrderHead head);
  // A further order in an existing visit.
  SimOrder& AddOrder(SimVisit& visit, SimOrderHead head);

  SimVisit* FindVisit(int32_t visitID);
  SimOrder* FindOrder(int32_t visitID, int32_t orderID);
  // The visit that holds the order (null when the order is not in the book).
  SimVisit* VisitOf(const SimOrder& order);

  // Appends a session with a new identifier to the order.
  SimSession& AddSession(SimOrder& order, SimSessionHead head);
  // Appends a dish or combo with a new uni (its components get new unis too) and computes its amount.
  SimDish& AddDish(SimSession& session, SimDish dish);

  // The order changed: it takes the book's next version and its to-pay sum is recomputed from its lines.
  void Touch(SimOrder& order);
  // The visit changed (guests, closed seats): every order in it is touched.
  void TouchVisit(SimVisit& visit);
  // Closes the visit; its orders leave the open-order lists.
  void FinishVisit(SimVisit& visit);
  // Closes one order (touching it); the visit is finished with its last open order.
  void CloseOrder(SimOrder& order);

  // The POS server restarted with its orders kept: its version count begins again at 0, and every order's version
  // with it, as a real server's does.
  void RestartVersions();
  // Visits, sessions and lines made from now on are numbered after `first` (a POS server that was started afresh
  // numbers on from where its earlier life stopped, so no identifier is given twice).
  void NumberAfter(int32_t first);

  // What a dish or combo line comes to: price x quantity / 1000, plus its modifiers for a dish.
  static int64_t DishAmount(const SimDish& dish);

  // What the order's lines come to, less the card's discount and what was paid on them.
  static int64_t ToPay(const SimOrder& order);
  // The card's discount on the order's lines.
  static int64_t CardDiscountAmount(const SimOrder& order);

  const std::vector<std::unique_ptr<SimVisit>>& Visits() const { return visits_; }
  int OpenOrderCount() const;

  // ---- the POS server's XML forms ----

  // The Visit elements of an order list, appended to `parent`: open visits and orders only when onlyOpened; only
  // the orders of the waiter with that code when waiterCode is given (visits without one are left out).
  void WriteOrderList(pugi::xml_node parent, bool onlyOpened, const std::string* waiterCode) const;
  // <Order visit= orderIdent=> with its sessions, appended to `parent`.
  static void WriteOrder(pugi::xml_node parent, const SimVisit& visit, const SimOrder& order);

 private:
  int64_t NextVersion() { return ++version_; }

  std::vector<std::unique_ptr<SimVisit>> visits_;
  int64_t version_ = 0;
  int32_t nextVisit_ = 0;
  int32_t nextUni_ = 0;
  int32_t nextSession_ = 0;
};

}  // namespace simpos
