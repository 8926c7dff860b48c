// The simulator's open orders and their XML forms.
#include "sim/pos/SimOrders.h"

#include <algorithm>

namespace simpos {

namespace {

// Quantity is in thousandths of a portion, so price 450 at quantity 1500 gives 450*1500/1000 =
// 675; integer division drops the fraction, so 333 at quantity 500 gives 166.
int64_t PortionsOf(int64_t price, int32_t quantity) { return price * quantity / 1000; }

// Each modifier becomes a Modi child in vector order; openName is written only when non-empty, so
// an ordinary modifier carries just id and price.
void WriteModifiers(pugi::xml_node parent, const std::vector<SimModifier>& modifiers) {
  for (const SimModifier& m : modifiers) {
    pugi::xml_node modi = parent.append_child("Modi");
    modi.append_attribute("id") = m.id;
    modi.append_attribute("price") = static_cast<long long>(m.price);
    if (!m.openName.empty()) modi.append_attribute("openName") = m.openName.c_str();
  }
}

// A combo becomes a Combo element with Component children; a plain dish becomes a Dish element
// with its amount and its Modi children.
void WriteDish(pugi::xml_node session, const SimDish& d) {
  pugi::xml_node line = session.append_child(d.combo ? "Combo" : "Dish");
  line.append_attribute("id") = d.id;
  line.append_attribute("price") = static_cast<long long>(d.price);
  line.append_attribute("quantity") = d.quantity;
  // Seat 0 means no seat, so the attribute is left out rather than written as 0.
  if (d.seat != 0) line.append_attribute("seat") = d.seat;
  line.append_attribute("uni") = d.uni;
  if (!d.combo) {
    if (d.paidAmount) line.append_attribute("paidAmount") = static_cast<long long>(*d.paidAmount);
    line.append_attribute("amount") = static_cast<long long>(d.amount);
    WriteModifiers(line, d.modifiers);
    return;
  }
  // A combo writes no amount or paidAmount of its own; those appear per component, each only when
  // set.
  for (const SimComponent& c : d.components) {
    pugi::xml_node component = line.append_child("Component");
    component.append_attribute("id") = c.id;
    component.append_attribute("uni") = c.uni;
    if (c.paidAmount) component.append_attribute("paidAmount") = static_cast<long long>(*c.paidAmount);
    if (c.amount) component.append_attribute("amount") = static_cast<long long>(*c.amount);
    WriteModifiers(component, c.modifiers);
  }
}

}  // namespace

// Visit IDs come from the book-wide counter, so they keep rising across visits. The visit is
// appended before AddOrder runs, so its first order is numbered and touched in place.
SimOrder& SimOrderBook::CreateOrder(std::vector<SimGuest> guests, int32_t guestTypeID, SimOrderHead head) {
  auto visit = std::make_unique<SimVisit>();
  visit->visitID = ++nextVisit_;
  visit->guestTypeID = guestTypeID;
  visit->guests = std::move(guests);
  visits_.push_back(std::move(visit));
  return AddOrder(*visits_.back(), std::move(head));
}

// Order IDs are per visit: one more than the highest already in it, so the first order is 1 and
// orders 1 and 3 give 4. The Touch gives the new order a version and a to-pay sum of 0.
SimOrder& SimOrderBook::AddOrder(SimVisit& visit, SimOrderHead head) {
  auto order = std::make_unique<SimOrder>();
  int32_t last = 0;
  for (const auto& o : visit.orders) last = std::max(last, o->orderID);
  order->orderID = last + 1;
  order->tableID = head.tableID;
  order->tableCode = std::move(head.tableCode);
  order->orderName = std::move(head.orderName);
  order->waiterID = head.waiterID;
  order->waiterCode = std::move(head.waiterCode);
  // visit.orders holds unique_ptrs, so the returned reference stays valid when more orders are
  // added.
  visit.orders.push_back(std::move(order));
  SimOrder& added = *visit.orders.back();
  Touch(added);
  return added;
}

SimVisit* SimOrderBook::FindVisit(int32_t visitID) {
  for (const auto& v : visits_)
    if (v->visitID == visitID) return v.get();
  return nullptr;
}

// Order IDs repeat across visits, hence the lookup by both IDs. The result is null when either the
// visit or the order is missing.
SimOrder* SimOrderBook::FindOrder(int32_t visitID, int32_t orderID) {
  SimVisit* visit = FindVisit(visitID);
  if (visit == nullptr) return nullptr;
  for (const auto& o : visit->orders)
    if (o->orderID == orderID) return o.get();
  return nullptr;
}

// The match is by address, since an order ID is unique only inside its visit.
SimVisit* SimOrderBook::VisitOf(const SimOrder& order) {
  for (const auto& v : visits_)
    for (const auto& o : v->orders)
      if (o.get() == &order) return v.get();
  return nullptr;
}

// Session IDs come from a book-wide counter. The order is not touched here, and a later AddSession
// on the same order may move the returned session.
SimSession& SimOrderBook::AddSession(SimOrder& order, SimSessionHead head) {
  SimSession session;
  session.sessionID = ++nextSession_;
  session.printed = head.printed;
  session.isDraft = head.isDraft;
  session.courseCode = head.courseCode;
  order.sessions.push_back(std::move(session));
  return order.sessions.back();
}

// The line and each combo component draw unis from one shared counter: after uni 10, a
// two-component combo gets 11 and its components get 12 and 13. The order's to-pay sum changes
// only when the caller touches it.
SimDish& SimOrderBook::AddDish(SimSession& session, SimDish dish) {
  dish.uni = ++nextUni_;
  for (SimComponent& c : dish.components) c.uni = ++nextUni_;
  dish.amount = DishAmount(dish);
  session.dishes.push_back(std::move(dish));
  return session.dishes.back();
}

// Modifier prices are multiplied by the dish's quantity: price 450 with a 50 modifier at quantity
// 2000 gives 900 + 100 = 1000. A combo counts only its own price.
int64_t SimOrderBook::DishAmount(const SimDish& dish) {
  int64_t amount = PortionsOf(dish.price, dish.quantity);
  if (!dish.combo) {
    for (const SimModifier& m : dish.modifiers) amount += PortionsOf(m.price, dish.quantity);
  }
  return amount;
}

// Every call uses up a new book version and recomputes toPaySum from the stored line amounts.
void SimOrderBook::Touch(SimOrder& order) {
  order.version = NextVersion();
  order.toPaySum = ToPay(order);
}

// Each order gets its own version, so a visit with three orders moves the book on by three.
void SimOrderBook::TouchVisit(SimVisit& visit) {
  for (const auto& o : visit.orders) Touch(*o);
}

// The visit's orders keep their versions and sums. Only the book version moves on, so a "since
// version" request still sees the change.
void SimOrderBook::FinishVisit(SimVisit& visit) {
  visit.finished = true;
  NextVersion();
}

// The order is touched before the check, so its closing shows in its version. The visit is
// finished only when none of its orders is open.
void SimOrderBook::CloseOrder(SimOrder& order) {
  order.closed = true;
  Touch(order);
  SimVisit* visit = VisitOf(order);
  if (visit == nullptr) return;
  for (const auto& o : visit->orders)
    if (!o->closed) return;
  FinishVisit(*visit);
}

// The counters only move up. At 5, NumberAfter(100) makes the next visit 101; at 120, the counter
// stays at 120.
void SimOrderBook::NumberAfter(int32_t first) {
  nextVisit_ = std::max(nextVisit_, first);
  nextSession_ = std::max(nextSession_, first);
  nextUni_ = std::max(nextUni_, first);
}

// Visits and orders are kept; only the versions return to 0, so the next change gets version 1.
void SimOrderBook::RestartVersions() {
  version_ = 0;
  for (const auto& v : visits_)
    for (const auto& o : v->orders) o->version = 0;
}

int64_t SimOrderBook::ToPay(const SimOrder& order) {
  int64_t sum = 0;
  for (const SimSession& s : order.sessions) {
    for (const SimDish& d : s.dishes) {
      sum += d.amount - d.paidAmount.value_or(0);
      for (const SimComponent& c : d.components) sum -= c.paidAmount.value_or(0);
    }
  }
  return sum - CardDiscountAmount(order);
}

// The discount is taken on the line amounts before payments, truncated: 10 percent of 1255 is 125.
// Without a card code, or at 0 percent, the discount is 0.
int64_t SimOrderBook::CardDiscountAmount(const SimOrder& order) {
  if (order.cardCode.empty() || order.cardDiscount == 0) return 0;
  int64_t lines = 0;
  for (const SimSession& s : order.sessions)
    for (const SimDish& d : s.dishes) lines += d.amount;
  return lines * order.cardDiscount / 100;
}

// Orders of a finished visit are not counted, whatever their closed flag says.
int SimOrderBook::OpenOrderCount() const {
  int n = 0;
  for (const auto& v : visits_)
    if (!v->finished)
      for (const auto& o : v->orders) n += o->closed ? 0 : 1;
  return n;
}

// Orders are collected first, so a waiter filter can skip a visit with none of that waiter's
// orders. Without the filter, a visit is written even when its order list is empty.
void SimOrderBook::WriteOrderList(pugi::xml_node parent, bool onlyOpened, const std::string* waiterCode) const {
  for (const auto& v : visits_) {
    if (onlyOpened && v->finished) continue;
    std::vector<const SimOrder*> orders;
    for (const auto& o : v->orders)
      if ((waiterCode == nullptr || o->waiterCode == *waiterCode) && !(onlyOpened && o->closed))
        orders.push_back(o.get());
    if (waiterCode != nullptr && orders.empty()) continue;

    pugi::xml_node visit = parent.append_child("Visit");
    visit.append_attribute("VisitID") = v->visitID;
    visit.append_attribute("GuestsCount") = static_cast<int>(v->guests.size());
    visit.append_attribute("Finished") = v->finished ? "1" : "0";
    pugi::xml_node guests = visit.append_child("Guests");
    for (const SimGuest& g : v->guests) {
      pugi::xml_node guest = guests.append_child("Guest");
      guest.append_attribute("GuestLabel") = g.label.c_str();
      guest.append_attribute("closed") = g.closed ? "1" : "0";
    }
    pugi::xml_node list = visit.append_child("Orders");
    for (const SimOrder* o : orders) {
      pugi::xml_node order = list.append_child("Order");
      order.append_attribute("OrderID") = o->orderID;
      order.append_attribute("TableID") = o->tableID;
      order.append_attribute("TableCode") = o->tableCode.c_str();
      order.append_attribute("OrderName") = o->orderName.c_str();
      order.append_attribute("WaiterID") = o->waiterID;
      order.append_attribute("WaiterCode") = o->waiterCode.c_str();
      // ToPaySum and Version are the values stored at the last Touch and are not recomputed here.
      order.append_attribute("ToPaySum") = static_cast<long long>(o->toPaySum);
      order.append_attribute("Version") = static_cast<long long>(o->version);
      order.append_attribute("Bill") = o->bill ? "1" : "0";
    }
  }
}

// The Discount element appears only with a card, and its amount is recomputed from the lines.
void SimOrderBook::WriteOrder(pugi::xml_node parent, const SimVisit& visit, const SimOrder& order) {
  pugi::xml_node element = parent.append_child("Order");
  element.append_attribute("visit") = visit.visitID;
  element.append_attribute("orderIdent") = order.orderID;
  if (!order.promoCode.empty()) element.append_attribute("promoCode") = order.promoCode.c_str();
  if (!order.cardCode.empty()) {
    pugi::xml_node discount = element.append_child("Discount");
    discount.append_attribute("card") = order.cardCode.c_str();
    discount.append_attribute("percent") = order.cardDiscount;
    discount.append_attribute("amount") = static_cast<long long>(CardDiscountAmount(order));
  }
  for (const SimSession& s : order.sessions) {
    pugi::xml_node session = element.append_child("Session");
    session.append_attribute("sessionID") = s.sessionID;
    session.append_attribute("printed") = s.printed ? "1" : "0";
    session.append_attribute("isDraft") = s.isDraft ? "1" : "0";
    if (s.courseCode != 0) session.append_child("Course").append_attribute("code") = s.courseCode;
    for (const SimDish& d : s.dishes) WriteDish(session, d);
  }
}

}  // namespace simpos
