// The shift's proof: the POS server's orders over the POS transport, set against the waiters' notes and bills.
#include "tools/waiter/PosOrders.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/foundation/VQ7Envelope.h"

namespace waiter {

namespace {

constexpr int kRecvTimeoutSeconds = 30;

bool Ask(const VQ7Request& request, VQ7Reply& reply, const char* what, std::string& error) {
  std::string transport;
  if (!VQ7Call(request.Xml(), reply, transport)) {
    error = std::string("the POS server's ") + what + ": " + transport;
    return false;
  }
  if (!reply.IsOk()) {
    error = std::string("the POS server's ") + what + ": " +
            (reply.HasErrorText() ? reply.ErrorText() : std::string("an unreadable or failed reply"));
    return false;
  }
  return true;
}

// The POS transport's settings are the process's: they are set for the server asked.
void Reach(const TPosServer& server) {
  g_VQ7SERV.sServIP = server.address.Text();
  g_VQ7SERV.sServPWD = server.key;
  g_VQ7SERV.iRecvTimeout = kRecvTimeoutSeconds;
}

void AddModifiers(const pugi::xml_node& line, std::vector<std::int32_t>& out) {
  for (const pugi::xml_node& modi : line.children("Modi")) out.push_back(modi.attribute("id").as_int());
}

void ReadLines(const pugi::xml_node& element, TPosOrder& order) {
  if (const pugi::xml_attribute promo = element.attribute("promoCode")) order.promo = promo.value();
  order.card = element.child("Discount").attribute("card").value();
  for (const pugi::xml_node& session : element.children("Session")) {
    const bool draft = std::string_view(session.attribute("isDraft").value()) == "1";
    const std::int32_t course = session.child("Course").attribute("code").as_int();
    const std::int32_t sessionID = session.attribute("sessionID").as_int();
    for (const pugi::xml_node& line : session.children()) {
      const std::string_view kind = line.name();
      if (kind != "Dish" && kind != "Combo") continue;
      TPosDish dish;
      dish.id = line.attribute("id").as_int();
      dish.combo = kind == "Combo";
      dish.quantity = line.attribute("quantity").as_int();
      dish.seat = line.attribute("seat").as_int();
      dish.course = course;
      dish.draft = draft;
      dish.uni = line.attribute("uni").as_int();
      dish.session = sessionID;
      const std::int64_t price = line.attribute("price").as_llong();
      dish.amount = dish.combo ? price * dish.quantity / 1000 : line.attribute("amount").as_llong();
      AddModifiers(line, dish.modifiers);
      for (const pugi::xml_node& component : line.children("Component")) {
        dish.modifiers.push_back(component.attribute("id").as_int());
        AddModifiers(component, dish.modifiers);
      }
      std::sort(dish.modifiers.begin(), dish.modifiers.end());
      order.dishes.push_back(std::move(dish));
    }
  }
}

std::string DescribeDish(std::int32_t id, bool combo, std::int32_t quantity, std::int32_t seat, std::int32_t course,
                         bool draft, const std::vector<std::int32_t>& modifiers) {
  char portions[32];
  std::snprintf(portions, sizeof portions, "%g", quantity / 1000.0);
  std::string text = combo ? "combo " : "dish ";
  text.append(std::to_string(id)).append(" x").append(portions).append(", seat ").append(std::to_string(seat));
  text.append(", course ").append(std::to_string(course)).append(draft ? " held" : "");
  if (!modifiers.empty()) text += ", with";
  for (std::int32_t m : modifiers) text.append(" ").append(std::to_string(m));
  return text;
}

}  // namespace

std::int64_t TPosOrder::Total() const {
  std::int64_t total = 0;
  for (const TPosDish& dish : dishes) total += dish.amount;
  return total;
}

bool PayAtPos(const TPosServer& server, const TPosOrder& order, const std::string& cashierCode, std::string& error) {
  Reach(server);
  VQ7Request pay("PayOrder");
  pay.Attr("calcBySeats", "0");
  pay.Open("Cashier").Attr("code", cashierCode).Close();
  pay.Open("ReceiptMaket").Attr("code", "1").Close();
  pay.Open("Order").Attr("visit", order.visit).Attr("orderIdent", order.order).Close();
  pay.Open("Payment").Attr("code", "1").Attr("amount", order.toPay).Close();
  VQ7Reply reply;
  const bool paid = Ask(pay, reply, "payment", error);
  CloseConnects();
  return paid;
}

bool ReadPosOrders(const TPosServer& server, std::vector<TPosOrder>& orders, std::string& error) {
  orders.clear();
  Reach(server);
  bool read = false;
  VQ7Reply all, opened;
  VQ7Request everything("GetOrderList");
  everything.Attr("OnlyOpened", "0");
  VQ7Request openOnly("GetOrderList");
  openOnly.Attr("OnlyOpened", "1");
  if (Ask(everything, all, "order list", error) && Ask(openOnly, opened, "open orders", error)) {
    std::set<std::pair<std::int32_t, std::int32_t>> open;
    for (const pugi::xml_node& v : opened.Root().children("Visit"))
      for (const pugi::xml_node& o : v.child("Orders").children("Order"))
        open.emplace(v.attribute("VisitID").as_int(), o.attribute("OrderID").as_int());
    read = true;
    for (const pugi::xml_node& v : all.Root().children("Visit")) {
      for (const pugi::xml_node& o : v.child("Orders").children("Order")) {
        TPosOrder order;
        order.visit = v.attribute("VisitID").as_int();
        order.order = o.attribute("OrderID").as_int();
        order.table = o.attribute("TableCode").value();
        order.waiter = o.attribute("WaiterCode").value();
        order.toPay = o.attribute("ToPaySum").as_llong();
        order.bill = std::string_view(o.attribute("Bill").value()) == "1";
        order.open = open.count({order.visit, order.order}) != 0;
        VQ7Request lines("GetOrder");
        lines.Open("Order").Attr("visit", order.visit).Attr("orderIdent", order.order).Close();
        VQ7Reply reply;
        if (!Ask(lines, reply, "order lines", error)) {
          read = false;
          break;
        }
        ReadLines(reply.Root().child("Order"), order);
        orders.push_back(std::move(order));
      }
      if (!read) break;
    }
  }
  CloseConnects();
  return read;
}

const TPosOrder* FindPosOrder(const std::vector<TPosOrder>& orders, const std::string& table,
                              const std::string& waiterCode) {
  const TPosOrder* found = nullptr;
  for (const TPosOrder& order : orders)
    if (order.table == table && order.waiter == waiterCode && (!found || !found->open)) found = &order;
  return found;
}

std::vector<std::string> CompareWithPos(const TTableNote& note, const TPosOrder& order, std::int32_t activeCourse) {
  std::vector<std::string> problems;
  std::vector<TPosDish> pos = order.dishes;
  for (const TNoteDish& noted : note.dishes) {
    std::vector<std::int32_t> modifiers = noted.modifiers;
    std::sort(modifiers.begin(), modifiers.end());
    const std::int32_t course = noted.course == kActiveCourse ? activeCourse : noted.course;
    const bool draft = noted.held;
    const auto match = std::find_if(pos.begin(), pos.end(), [&](const TPosDish& d) {
      return d.id == noted.id && d.combo == noted.combo && d.quantity == noted.quantity && d.seat == noted.seat &&
             d.course == course && d.draft == draft && d.modifiers == modifiers;
    });
    if (match == pos.end()) {
      problems.push_back("ordered but not on the POS server: " +
                         DescribeDish(noted.id, noted.combo, noted.quantity, noted.seat, course, draft, modifiers));
    } else {
      pos.erase(match);
    }
  }
  for (const TPosDish& d : pos)
    problems.push_back("on the POS server but not ordered: " +
                       DescribeDish(d.id, d.combo, d.quantity, d.seat, d.course, d.draft, d.modifiers));
  return problems;
}

std::vector<std::string> CompareWithBill(const TTableNote& note, const TPrintedBill& bill, std::int64_t total,
                                         std::size_t nameWidth) {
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
  const auto last =
      std::find_if(bill.lines.rbegin(), bill.lines.rend(), [](const std::string& l) { return !l.empty(); });
  if (last == bill.lines.rend() || last->find(sum) == std::string::npos)
    problems.push_back("the bill's sum is not" + std::string(sum) + ": " +
                       (last == bill.lines.rend() ? std::string("an empty bill") : *last));
  return problems;
}

std::string DescribePosOrder(const TPosOrder& order) {
  std::string text = "table " + order.table + " (visit " + std::to_string(order.visit) + ", order " +
                     std::to_string(order.order) + ", waiter " + order.waiter + ", " +
                     (order.open ? "open" : "closed") + (order.bill ? ", bill printed" : "") +
                     (order.card.empty() ? "" : ", card " + order.card) +
                     (order.promo.empty() ? "" : ", promo " + order.promo) + ")";
  for (const TPosDish& d : order.dishes)
    text += "\n    " + DescribeDish(d.id, d.combo, d.quantity, d.seat, d.course, d.draft, d.modifiers);
  return text;
}

}  // namespace waiter
