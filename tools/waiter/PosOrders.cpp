// The shift's proof: the POS server's orders over the POS transport, set against the waiters' notes and bills.
#include "tools/waiter/PosOrders.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "sim/poswire/PosXml.h"

namespace waiter {

namespace {

using poswire::PosReply;
using poswire::PosRequest;

// Passed to every client as its reply time limit.
constexpr int kReplySeconds = 30;

// The proof reads the POS server through a client of its own, not through the order server's transport.
poswire::PosClient ClientFor(const TPosServer& server) {
  // Each call builds a fresh client from the server's address and key, so nothing is shared
  // between the proof's requests.
  poswire::ClientOptions options;
  options.key = server.key;
  options.replySeconds = kReplySeconds;
  return poswire::PosClient(server.address.Text(), options);
}

// Turns a thrown exception into the same false-and-error result as a refused request, with the
// error prefixed "the POS server's " and `what`.
bool Ask(poswire::PosClient& client, const PosRequest& request, PosReply& reply, const char* what,
         std::string& error) {
  try {
    if (poswire::Ask(client, request, reply, std::string("the POS server's ") + what, error)) return true;
  } catch (const std::exception& e) {
    error = std::string("the POS server's ") + what + ": " + e.what();
  }
  return false;
}

// Adds an Order child to the request's command, naming the order by its visit and identifier;
// PayAtPos and ReadPosOrders both address orders this way.
pugi::xml_node OrderElement(PosRequest& request, std::int32_t visit, std::int32_t orderIdent) {
  pugi::xml_node order = request.Command().append_child("Order");
  order.append_attribute("visit") = visit;
  order.append_attribute("orderIdent") = orderIdent;
  return order;
}

// Appends the id of every Modi child in document order; sorting is left to the caller.
void AddModifiers(const pugi::xml_node& line, std::vector<std::int32_t>& out) {
  for (const pugi::xml_node& modi : line.children("Modi")) out.push_back(modi.attribute("id").as_int());
}

void ReadLines(const pugi::xml_node& element, TPosOrder& order) {
  // The promo is set only when the attribute exists, whereas the card reads as empty when the
  // Discount element or its attribute is absent.
  if (const pugi::xml_attribute promo = element.attribute("promoCode")) order.promo = promo.value();
  order.card = element.child("Discount").attribute("card").value();
  for (const pugi::xml_node& session : element.children("Session")) {
    // Only the exact text "1" marks a draft session; any other value or a missing attribute reads
    // as not held.
    const bool draft = std::string_view(session.attribute("isDraft").value()) == "1";
    const std::int32_t course = session.child("Course").attribute("code").as_int();
    const std::int32_t sessionID = session.attribute("sessionID").as_int();
    // Every child of a session is visited, but only Dish and Combo elements become lines; the
    // rest, such as the Course, are skipped.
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
      // A combo's amount is worked out from its price and quantity in thousandths, e.g. price
      // 45000 at quantity 2000 gives 90000, truncating any fraction; a dish takes its amount
      // attribute as given.
      const std::int64_t price = line.attribute("price").as_llong();
      dish.amount = dish.combo ? price * dish.quantity / 1000 : line.attribute("amount").as_llong();
      AddModifiers(line, dish.modifiers);
      // A combo's components and their modifiers are flattened into the same list as the line's
      // own modifiers, so one sorted vector stands for the whole line.
      for (const pugi::xml_node& component : line.children("Component")) {
        dish.modifiers.push_back(component.attribute("id").as_int());
        AddModifiers(component, dish.modifiers);
      }
      // Sorted so that comparing with the noted modifiers does not depend on the order the server
      // lists them.
      std::sort(dish.modifiers.begin(), dish.modifiers.end());
      order.dishes.push_back(std::move(dish));
    }
  }
}

std::string DescribeDish(std::int32_t id, bool combo, std::int32_t quantity, std::int32_t seat, std::int32_t course,
                         bool draft, const std::vector<std::int32_t>& modifiers) {
  char portions[32];
  // %g drops trailing zeros, so 1500 thousandths prints as 1.5 and 2000 as 2.
  std::snprintf(portions, sizeof portions, "%g", quantity / 1000.0);
  std::string text = combo ? "combo " : "dish ";
  text.append(std::to_string(id)).append(" x").append(portions).append(", seat ").append(std::to_string(seat));
  text.append(", course ").append(std::to_string(course)).append(draft ? " held" : "");
  if (!modifiers.empty()) text += ", with";
  for (std::int32_t m : modifiers) text.append(" ").append(std::to_string(m));
  return text;
}

// A name as the bill's name column holds it: its first `width` characters (not bytes: the names may be Cyrillic),
// blanks after it up to `width`.
std::string BillColumn(const std::string& utf8, std::size_t width) {
  std::string column;
  std::size_t characters = 0;
  // A character is a lead byte plus the continuation bytes (top bits 10) after it; e.g. a two-byte
  // Cyrillic name cut to width 3 keeps 6 bytes, while "Tea" at width 5 becomes "Tea" and two
  // blanks.
  for (std::size_t i = 0; i < utf8.size() && characters < width; ++characters) {
    std::size_t next = i + 1;
    while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
    column.append(utf8, i, next - i);
    i = next;
  }
  // The loop stops once it reaches `width` characters, so characters never exceeds width and the
  // padding count cannot wrap.
  column.append(width - characters, ' ');
  return column;
}

}  // namespace

// Sums each line's amount as ReadLines set it, modifiers and combo components included, in
// hundredths.
std::int64_t TPosOrder::Total() const {
  std::int64_t total = 0;
  for (const TPosDish& dish : dishes) total += dish.amount;
  return total;
}

// Pays the order's whole toPay sum with payment code 1, receipt layout 1 and no split by seats;
// the reply's content is not read, only whether the request succeeded.
bool PayAtPos(const TPosServer& server, const TPosOrder& order, const std::string& cashierCode, std::string& error) {
  poswire::PosClient client = ClientFor(server);
  PosRequest pay("PayOrder");
  pay.Command().append_attribute("calcBySeats") = "0";
  pay.Command().append_child("Cashier").append_attribute("code") = cashierCode.c_str();
  pay.Command().append_child("ReceiptMaket").append_attribute("code") = "1";
  OrderElement(pay, order.visit, order.order);
  pugi::xml_node payment = pay.Command().append_child("Payment");
  payment.append_attribute("code") = "1";
  payment.append_attribute("amount") = static_cast<long long>(order.toPay);
  PosReply reply;
  return Ask(client, pay, reply, "payment", error);
}

// Needs two list requests plus one GetOrder per order; on any failure it returns false with
// `orders` holding only the orders read before it.
bool ReadPosOrders(const TPosServer& server, std::vector<TPosOrder>& orders, std::string& error) {
  orders.clear();
  poswire::PosClient client = ClientFor(server);
  PosReply all, opened;
  PosRequest everything("GetOrderList");
  everything.Command().append_attribute("OnlyOpened") = "0";
  PosRequest openOnly("GetOrderList");
  openOnly.Command().append_attribute("OnlyOpened") = "1";
  if (!Ask(client, everything, all, "order list", error) || !Ask(client, openOnly, opened, "open orders", error))
    return false;
  // The open list only serves to mark orders: a (visit, order) pair found here makes the matching
  // order from the full list open.
  std::set<std::pair<std::int32_t, std::int32_t>> open;
  for (const pugi::xml_node& v : opened.Root().children("Visit"))
    for (const pugi::xml_node& o : v.child("Orders").children("Order"))
      open.emplace(v.attribute("VisitID").as_int(), o.attribute("OrderID").as_int());
  for (const pugi::xml_node& v : all.Root().children("Visit")) {
    for (const pugi::xml_node& o : v.child("Orders").children("Order")) {
      TPosOrder order;
      order.visit = v.attribute("VisitID").as_int();
      order.order = o.attribute("OrderID").as_int();
      order.table = o.attribute("TableCode").value();
      order.waiter = o.attribute("WaiterCode").value();
      order.toPay = o.attribute("ToPaySum").as_llong();
      order.bill = std::string_view(o.attribute("Bill").value()) == "1";
      // Open and closed orders come from the same full list; this flag is the only difference
      // between them.
      order.open = open.count({order.visit, order.order}) != 0;
      PosRequest lines("GetOrder");
      OrderElement(lines, order.visit, order.order);
      PosReply reply;
      if (!Ask(client, lines, reply, "order lines", error)) return false;
      ReadLines(reply.Root().child("Order"), order);
      orders.push_back(std::move(order));
    }
  }
  return true;
}

const TPosOrder* FindPosOrder(const std::vector<TPosOrder>& orders, const std::string& table,
                              const std::string& waiterCode) {
  const TPosOrder* found = nullptr;
  for (const TPosOrder& order : orders)
    if (order.table == table && order.waiter == waiterCode && (!found || !found->open)) found = &order;
  return found;
}

// Each noted dish consumes one matching POS line, so a dish noted twice needs two lines; a note in
// the active course is compared under `activeCourse`, and whatever POS lines remain unmatched are
// reported as not ordered.
std::vector<std::string> CompareWithPos(const TTableNote& note, const TPosOrder& order, std::int32_t activeCourse) {
  std::vector<std::string> problems;
  std::vector<TPosDish> pos = order.dishes;
  for (const TNoteDish& noted : note.dishes) {
    std::vector<std::int32_t> modifiers = noted.modifiers;
    std::sort(modifiers.begin(), modifiers.end());
    const std::int32_t course = noted.course == kActiveCourse ? activeCourse : noted.course;
    // Whether the POS line must be a draft comes from the note's held flag, not from the course.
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
  // A dish matches a bill line starting with its padded name and quantity, e.g. 1500 thousandths
  // gives " 1.5"; each matched line is taken out so that it cannot serve two dishes.
  for (const TNoteDish& noted : note.dishes) {
    const std::string name = BillColumn(noted.name, nameWidth);
    char quantity[16];
    std::snprintf(quantity, sizeof quantity, " %3.1f", noted.quantity / 1000.0);
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(name + quantity, 0) == 0;
    });
    if (line == lines.end()) problems.push_back("not on the bill: " + name + quantity);
    else lines.erase(line);
  }
  char sum[32];
  // The total in hundredths printed ten wide with two decimals, e.g. 12345 becomes "    123.45",
  // must appear within the last non-empty line of the full bill, not of the copy that matching
  // consumed.
  std::snprintf(sum, sizeof sum, "%10.2f", double(total) / 100.0);
  // The sum is the bill's last line with text.
  const auto last =
      std::find_if(bill.lines.rbegin(), bill.lines.rend(), [](const std::string& l) { return !l.empty(); });
  if (last == bill.lines.rend() || last->find(sum) == std::string::npos)
    problems.push_back("the bill's sum is not" + std::string(sum) + ": " +
                       (last == bill.lines.rend() ? std::string("an empty bill") : *last));
  return problems;
}

// One header line naming the order and its state, then each line of the order indented on a line
// of its own.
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
