// The POS simulator's commands on open orders: paying (PayOrder), activating draft courses (ChangeSessionCourse),
// closing a seat (CloseSeat), the guest list (UpdateOrder), voiding a dish and moving it to another seat (the
// line-editing form of SaveOrder), moving dishes to another order (TransferDishes) and closing an empty visit
// (CloseVisit). Each checks what it is given the way a POS server would and refuses with an error status.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/pos/SimCommands.h"
#include "sim/pos/SimOrders.h"

namespace simpos {

namespace {

constexpr int32_t SimErrorNoDish = 24;
constexpr int32_t SimErrorNoSeat = 25;
constexpr int32_t SimErrorBadQuantity = 26;
constexpr int32_t SimErrorNoVoidReason = 27;
constexpr int32_t SimErrorVisitNotEmpty = 28;
constexpr int32_t SimErrorBadPayment = 29;

template <class Int>
std::optional<Int> NumberAttr(const pugi::xml_node& node, const char* name) {
  const std::string_view text = node.attribute(name).value();
  Int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

SimOrderBook& Book(SimCommandContext& ctx) { return ctx.restaurant.State<SimOrderBook>(); }

// The open order that an element's visit= and orderIdent= name; null (the reply failed) when there is none.
SimOrder* OpenOrder(SimCommandContext& ctx, const pugi::xml_node& element) {
  const auto visit = NumberAttr<int32_t>(element, "visit");
  const auto order = NumberAttr<int32_t>(element, "orderIdent");
  if (!visit || !order) {
    ctx.reply.Fail(SimErrorBadRequest, "The request names no order");
    return nullptr;
  }
  SimOrder* found = Book(ctx).FindOrder(*visit, *order);
  if (found == nullptr || found->closed || Book(ctx).VisitOf(*found)->finished) {
    ctx.reply.Fail(SimErrorNoOrder, "Order not found");
    return nullptr;
  }
  return found;
}

// The employee named by the element's code attribute must be an active employee of the restaurant.
bool EmployeeKnown(SimCommandContext& ctx, const pugi::xml_node& element) {
  const std::string code = element.attribute("code").value();
  const pugi::xml_node employee = ctx.restaurant.FindItem("Employees", "Code", code);
  const pugi::xml_attribute status = employee.attribute("Status");
  if (!code.empty() && employee && (!status || std::string_view(status.value()) == "3")) return true;
  ctx.reply.Fail(SimErrorNoWaiter, "Employee not found: " + code);
  return false;
}

// Where a line of an order is.
struct LinePlace {
  SimSession* session = nullptr;
  std::size_t index = 0;
  SimDish& Dish() const { return session->dishes[index]; }
};

// The line with that uni, in the session with that identifier when one is given.
std::optional<LinePlace> FindLine(SimOrder& order, int32_t uni, std::optional<int32_t> sessionID = std::nullopt) {
  for (SimSession& s : order.sessions) {
    if (sessionID && s.sessionID != *sessionID) continue;
    for (std::size_t i = 0; i < s.dishes.size(); ++i)
      if (s.dishes[i].uni == uni) return LinePlace{&s, i};
  }
  return std::nullopt;
}

// Takes `quantity` off a line: the line leaves its session when nothing is left of it.
void ReduceLine(const LinePlace& place, int32_t quantity) {
  SimDish& dish = place.Dish();
  dish.quantity -= quantity;
  if (dish.quantity <= 0) {
    place.session->dishes.erase(place.session->dishes.begin() + static_cast<std::ptrdiff_t>(place.index));
    return;
  }
  dish.amount = SimOrderBook::DishAmount(dish);
}

bool VoidReasonKnown(SimCommandContext& ctx, const std::string& code) {
  if (code.empty()) return false;
  // A restaurant without void reasons takes any code.
  if (ctx.restaurant.Items("OrderVoids").empty()) return true;
  return static_cast<bool>(ctx.restaurant.FindItem("OrderVoids", "Code", code));
}

// Pays `amount` onto the unpaid part of the order's lines (of one seat when given), in order.
void PayLines(SimOrder& order, int64_t amount, std::optional<int32_t> seat) {
  for (SimSession& s : order.sessions) {
    for (SimDish& d : s.dishes) {
      if (amount <= 0) return;
      if (seat && d.seat != *seat) continue;
      const int64_t unpaid = d.amount - d.paidAmount.value_or(0);
      if (unpaid <= 0) continue;
      const int64_t take = std::min(unpaid, amount);
      d.paidAmount = d.paidAmount.value_or(0) + take;
      amount -= take;
    }
  }
}

}  // namespace

}  // namespace simpos

using simpos::SimOrderBook;

// PayOrder calcBySeats="0|1" [seat=""] <Station/><Cashier code=""/><ReceiptMaket code=""/><Order visit=""
// orderIdent=""/><Payment code="" amount=""/>: pays the amount onto the order (or one seat's lines); an order paid
// in full closes, and its visit with its last open order.
SIMPOS_COMMAND(PayOrder) {
  simpos::SimOrder* order = simpos::OpenOrder(ctx, ctx.cmd.child("Order"));
  if (order == nullptr || !simpos::EmployeeKnown(ctx, ctx.cmd.child("Cashier"))) return;
  const pugi::xml_node payment = ctx.cmd.child("Payment");
  const auto amount = simpos::NumberAttr<int64_t>(payment, "amount");
  if (!amount || *amount <= 0 || payment.attribute("code").value()[0] == '\0')
    return ctx.reply.Fail(simpos::SimErrorBadPayment, "Wrong payment");
  std::optional<int32_t> seat;
  if (std::string_view(ctx.cmd.attribute("calcBySeats").value()) == "1") {
    seat = simpos::NumberAttr<int32_t>(ctx.cmd, "seat");
    if (!seat) return ctx.reply.Fail(simpos::SimErrorNoSeat, "Seat not found");
  }
  simpos::PayLines(*order, *amount, seat);
  SimOrderBook& book = simpos::Book(ctx);
  book.Touch(*order);
  if (SimOrderBook::ToPay(*order) <= 0) book.CloseOrder(*order);
}

// ChangeSessionCourse isDraft="0|1" <Employee code=""/><Order visit="" orderIdent=""/>[<CourseFrom code=""/>]: the
// order's sessions (of that course when one is named) become active (isDraft 0) or draft.
SIMPOS_COMMAND(ChangeSessionCourse) {
  simpos::SimOrder* order = simpos::OpenOrder(ctx, ctx.cmd.child("Order"));
  if (order == nullptr || !simpos::EmployeeKnown(ctx, ctx.cmd.child("Employee"))) return;
  const bool toDraft = std::string_view(ctx.cmd.attribute("isDraft").value()) == "1";
  const pugi::xml_attribute from = ctx.cmd.child("CourseFrom").attribute("code");
  bool changed = false;
  for (simpos::SimSession& s : order->sessions) {
    if (s.isDraft == toDraft || (from && std::to_string(s.courseCode) != from.value())) continue;
    s.isDraft = toDraft;
    changed = true;
  }
  if (changed) simpos::Book(ctx).Touch(*order);
}

// CloseSeat seat="n" <Station/><Cashier code=""/><Order visit="" orderIdent=""/>: guest n (from 1) of the order's
// visit is closed.
SIMPOS_COMMAND(CloseSeat) {
  simpos::SimOrder* order = simpos::OpenOrder(ctx, ctx.cmd.child("Order"));
  if (order == nullptr || !simpos::EmployeeKnown(ctx, ctx.cmd.child("Cashier"))) return;
  simpos::SimVisit& visit = *simpos::Book(ctx).VisitOf(*order);
  const auto seat = simpos::NumberAttr<int32_t>(ctx.cmd, "seat");
  if (!seat || *seat < 1 || *seat > static_cast<int32_t>(visit.guests.size()))
    return ctx.reply.Fail(simpos::SimErrorNoSeat, "Seat not found");
  visit.guests[static_cast<std::size_t>(*seat - 1)].closed = true;
  simpos::Book(ctx).TouchVisit(visit);
}

// UpdateOrder <Order visit="" orderIdent=""/>[<Guests><Guest [GuestLabel=""]/>...</Guests>]: the visit's guests
// become the list given; a guest without a label keeps the label (and closed state) of the guest in its place.
SIMPOS_COMMAND(UpdateOrder) {
  simpos::SimOrder* order = simpos::OpenOrder(ctx, ctx.cmd.child("Order"));
  if (order == nullptr) return;
  const pugi::xml_node list = ctx.cmd.child("Guests");
  if (!list) return;
  simpos::SimVisit& visit = *simpos::Book(ctx).VisitOf(*order);
  std::vector<simpos::SimGuest> guests;
  for (const pugi::xml_node& g : list.children("Guest")) {
    const std::size_t i = guests.size();
    simpos::SimGuest guest = i < visit.guests.size() ? visit.guests[i] : simpos::SimGuest{};
    if (const pugi::xml_attribute label = g.attribute("GuestLabel")) guest.label = label.value();
    guests.push_back(std::move(guest));
  }
  if (guests.empty()) return ctx.reply.Fail(simpos::SimErrorBadGuests, "An order needs at least one guest");
  visit.guests = std::move(guests);
  simpos::Book(ctx).TouchVisit(visit);
}

// SaveOrder <Order visit="" orderIdent=""/><Session uni="s"><Dish uni="d" seat="n">[<Void code="" quantity="q"/>]
// </Dish></Session>: lines already saved are edited: a Void takes q thousandths off line d (the line leaves the
// order when nothing is left of it); without one the line moves to seat n. The whole request is checked before
// anything changes. New lines (sessions without uni) are the bill exchange's form of SaveOrder.
SIMPOS_COMMAND_VARIANT(SaveOrder, EditLines,
                       [](const pugi::xml_node& cmd) { return static_cast<bool>(cmd.child("Session").attribute("uni")); }) {
  simpos::SimOrder* order = simpos::OpenOrder(ctx, ctx.cmd.child("Order"));
  if (order == nullptr) return;
  const int32_t guests = static_cast<int32_t>(simpos::Book(ctx).VisitOf(*order)->guests.size());

  struct Edit {
    int32_t session;
    int32_t uni;
    std::optional<int32_t> voided;  // thousandths voided; a seat move otherwise
    int32_t seat;
  };
  std::vector<Edit> edits;
  for (const pugi::xml_node& session : ctx.cmd.children("Session")) {
    const auto sessionID = simpos::NumberAttr<int32_t>(session, "uni");
    if (!sessionID) return ctx.reply.Fail(simpos::SimErrorBadRequest, "The session has no uni");
    for (const pugi::xml_node& dish : session.children("Dish")) {
      const auto uni = simpos::NumberAttr<int32_t>(dish, "uni");
      const auto line = uni ? simpos::FindLine(*order, *uni, *sessionID) : std::nullopt;
      if (!line) return ctx.reply.Fail(simpos::SimErrorNoDish, "Dish not found");
      Edit edit{*sessionID, *uni, std::nullopt, 0};
      if (const pugi::xml_node v = dish.child("Void")) {
        const auto quantity = simpos::NumberAttr<int32_t>(v, "quantity");
        if (!quantity || *quantity <= 0 || *quantity > line->Dish().quantity)
          return ctx.reply.Fail(simpos::SimErrorBadQuantity, "Wrong quantity to void");
        if (!simpos::VoidReasonKnown(ctx, v.attribute("code").value()))
          return ctx.reply.Fail(simpos::SimErrorNoVoidReason, "Void reason not found");
        edit.voided = *quantity;
      } else {
        const auto seat = simpos::NumberAttr<int32_t>(dish, "seat");
        if (!seat || *seat < 0 || *seat > guests) return ctx.reply.Fail(simpos::SimErrorNoSeat, "Seat not found");
        edit.seat = *seat;
      }
      edits.push_back(edit);
    }
  }
  for (const Edit& edit : edits) {
    const auto line = simpos::FindLine(*order, edit.uni, edit.session);
    if (!line) continue;  // voided whole by an earlier edit of the same request
    if (edit.voided) {
      simpos::ReduceLine(*line, *edit.voided);
    } else {
      line->Dish().seat = edit.seat;
    }
  }
  simpos::Book(ctx).Touch(*order);
  if (!edits.empty()) ctx.reply.Root().append_child("Session").append_attribute("sessionID") = edits.front().session;
}

// TransferDishes <OrderSource visit="" orderIdent=""/><OrderDest visit="" orderIdent=""/><Employee code=""/>
// <Dishes><Dish uni="" quantity=""/>...</Dishes>: the quantities move to a new session of the destination order,
// as new lines; a line moved whole leaves the source. Both orders change version.
SIMPOS_COMMAND(TransferDishes) {
  simpos::SimOrder* from = simpos::OpenOrder(ctx, ctx.cmd.child("OrderSource"));
  if (from == nullptr) return;
  simpos::SimOrder* to = simpos::OpenOrder(ctx, ctx.cmd.child("OrderDest"));
  if (to == nullptr || !simpos::EmployeeKnown(ctx, ctx.cmd.child("Employee"))) return;
  if (from == to) return ctx.reply.Fail(simpos::SimErrorBadRequest, "Dishes cannot move to their own order");
  SimOrderBook& book = simpos::Book(ctx);
  const int32_t guests = static_cast<int32_t>(book.VisitOf(*to)->guests.size());

  std::vector<std::pair<int32_t, int32_t>> moves;  // uni, quantity
  for (const pugi::xml_node& dish : ctx.cmd.child("Dishes").children("Dish")) {
    const auto uni = simpos::NumberAttr<int32_t>(dish, "uni");
    const auto line = uni ? simpos::FindLine(*from, *uni) : std::nullopt;
    if (!line) return ctx.reply.Fail(simpos::SimErrorNoDish, "Dish not found");
    const auto quantity = simpos::NumberAttr<int32_t>(dish, "quantity");
    if (!quantity || *quantity <= 0 || *quantity > line->Dish().quantity)
      return ctx.reply.Fail(simpos::SimErrorBadQuantity, "Wrong quantity to transfer");
    moves.emplace_back(*uni, *quantity);
  }
  if (moves.empty()) return ctx.reply.Fail(simpos::SimErrorNoDish, "No dish to transfer");

  const simpos::LinePlace first = *simpos::FindLine(*from, moves.front().first);
  simpos::SimSession& session = book.AddSession(
      *to, {first.session->printed, first.session->isDraft, first.session->courseCode});
  for (const auto& [uni, quantity] : moves) {
    const auto line = simpos::FindLine(*from, uni);
    if (!line) continue;
    simpos::SimDish moved = line->Dish();
    moved.quantity = quantity;
    moved.paidAmount.reset();
    if (moved.seat > guests) moved.seat = 0;
    book.AddDish(session, std::move(moved));
    simpos::ReduceLine(*line, quantity);
  }
  book.Touch(*from);
  book.Touch(*to);
}

// CloseVisit VisitID="": closes an open visit whose orders hold no dish.
SIMPOS_COMMAND(CloseVisit) {
  const auto visitID = simpos::NumberAttr<int32_t>(ctx.cmd, "VisitID");
  SimOrderBook& book = simpos::Book(ctx);
  simpos::SimVisit* visit = visitID ? book.FindVisit(*visitID) : nullptr;
  if (visit == nullptr || visit->finished) return ctx.reply.Fail(simpos::SimErrorNoOrder, "Visit not found");
  for (const auto& order : visit->orders) {
    if (order->closed) continue;
    for (const simpos::SimSession& s : order->sessions)
      if (!s.dishes.empty()) return ctx.reply.Fail(simpos::SimErrorVisitNotEmpty, "The visit has dishes");
  }
  book.FinishVisit(*visit);
}
