// The bill exchange's commands of the POS simulator: SaveOrder with new lines (one course session per request, or
// a session emptied) and PrintBill (the pre-check). Both change the order's version.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/pos/SimCommands.h"
#include "sim/pos/SimOrders.h"

namespace {

constexpr int32_t kSaveErrorUnknownItem = 40;
constexpr int32_t kSaveErrorNoSession = 41;
constexpr int32_t kSaveErrorNoAuthor = 42;

std::optional<int64_t> IntAttr(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return std::nullopt;
  const std::string_view text = attribute.value();
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The open order the request's <Order visit="" orderIdent=""/> names; null (the reply failed) otherwise.
simpos::SimOrder* RequestedOrder(simpos::SimCommandContext& ctx) {
  const pugi::xml_node asked = ctx.cmd.child("Order");
  const auto visitID = IntAttr(asked, "visit");
  const auto orderID = IntAttr(asked, "orderIdent");
  if (!visitID || !orderID) {
    ctx.reply.Fail(simpos::SimErrorBadRequest, "The request needs an order's visit and orderIdent");
    return nullptr;
  }
  simpos::SimOrderBook& book = ctx.restaurant.State<simpos::SimOrderBook>();
  simpos::SimOrder* order = book.FindOrder(static_cast<int32_t>(*visitID), static_cast<int32_t>(*orderID));
  if (order == nullptr || order->closed || book.VisitOf(*order)->finished) {
    ctx.reply.Fail(simpos::SimErrorNoOrder, "Order not found");
    return nullptr;
  }
  return order;
}

// Reads the lines of a SaveOrder session, pricing them from the menu; false (the reply failed) at the first line
// the POS server would refuse.
class TLineReader {
 public:
  explicit TLineReader(simpos::SimCommandContext& ctx) : m_ctx(ctx) {}

  bool Read(const pugi::xml_node& session, std::vector<simpos::SimDish>& dishes) {
    for (const pugi::xml_node& child : session.children()) {
      const std::string_view name = child.name();
      if (name == "Station" || name == "Author" || name == "Course") continue;
      if (name == "Modi") return Fail(simpos::SimErrorBadRequest, "A modifier needs a dish");
      if (name != "Dish" && name != "Combo")
        return Fail(simpos::SimErrorBadRequest, "Unknown element " + std::string(name));
      simpos::SimDish dish;
      dish.combo = name == "Combo";
      if (!Dish(child, dish.id, dish.price)) return false;
      const auto quantity = IntAttr(child, "quantity");
      if (!quantity || *quantity < 0 || *quantity > INT32_MAX)
        return Fail(simpos::SimErrorBadRequest, "Wrong quantity of " + std::to_string(dish.id));
      dish.quantity = static_cast<int32_t>(*quantity);
      dish.seat = static_cast<int32_t>(IntAttr(child, "seat").value_or(0));
      if (dish.combo) {
        for (const pugi::xml_node& part : child.children("Component")) {
          simpos::SimComponent component;
          int64_t price = 0;
          if (!Dish(part, component.id, price) || !Modifiers(part, component.modifiers)) return false;
          dish.components.push_back(std::move(component));
        }
      } else if (!Modifiers(child, dish.modifiers)) {
        return false;
      }
      dishes.push_back(std::move(dish));
    }
    return true;
  }

 private:
  bool Fail(int32_t errorN, const std::string& text) {
    m_ctx.reply.Fail(errorN, text);
    return false;
  }

  bool Dish(const pugi::xml_node& node, int32_t& id, int64_t& price) {
    const auto ident = IntAttr(node, "id");
    const pugi::xml_node item =
        ident ? m_ctx.restaurant.FindItem("MenuItems", "Ident", node.attribute("id").value()) : pugi::xml_node();
    if (!item) return Fail(kSaveErrorUnknownItem, std::string("Unknown dish ") + node.attribute("id").value());
    id = static_cast<int32_t>(*ident);
    price = item.attribute("Price").as_llong(0);
    return true;
  }

  bool Modifiers(const pugi::xml_node& parent, std::vector<simpos::SimModifier>& modifiers) {
    for (const pugi::xml_node& modi : parent.children("Modi")) {
      const pugi::xml_node item = FindModifier(modi.attribute("id").value());
      if (!item) return Fail(kSaveErrorUnknownItem, std::string("Unknown modifier ") + modi.attribute("id").value());
      modifiers.push_back(
          {item.attribute("Ident").as_int(), item.attribute("Price").as_llong(0), modi.attribute("openName").value()});
    }
    return true;
  }

  pugi::xml_node FindModifier(std::string_view ident) const {
    if (ident.empty()) return {};
    for (const pugi::xml_node& group : m_ctx.restaurant.Items("ModiGroups"))
      for (const pugi::xml_node& modifier : group.child("RIChildItems").children("TModifier"))
        if (ident == modifier.attribute("Ident").value()) return modifier;
    return {};
  }

  simpos::SimCommandContext& m_ctx;
};

}  // namespace

// SaveOrder <Order visit="" orderIdent=""/><Session isDraft="0|1" [sessionID="s"]><Station .../><Author code=""/>
// [<Course code=""/>] <Dish id="" quantity="" [seat=""]><Modi id="" [openName=""]/>...</Dish>
// <Combo id="" quantity="" [seat=""]><Component id="">[<Modi .../>...]</Component>...</Combo>...</Session>:
// a new course session holding the lines (sent to the kitchen, so printed, unless it is a draft), or with sessionID
// that session of the order emptied and given the lines. The whole request is checked before anything changes. The
// reply names the session; a session request without lines adds nothing and names session 0.
SIMPOS_COMMAND(SaveOrder) {
  simpos::SimOrder* order = RequestedOrder(ctx);
  if (order == nullptr) return;
  const pugi::xml_node session = ctx.cmd.child("Session");
  if (!session) return ctx.reply.Fail(simpos::SimErrorBadRequest, "The request has no Session");
  const std::string author = session.child("Author").attribute("code").value();
  if (author.empty() || !ctx.restaurant.FindItem("Employees", "Code", author))
    return ctx.reply.Fail(kSaveErrorNoAuthor, "Employee not found: " + author);

  std::vector<simpos::SimDish> dishes;
  if (!TLineReader(ctx).Read(session, dishes)) return;
  const bool draft = std::string_view(session.attribute("isDraft").value()) == "1";
  const int32_t course = session.child("Course").attribute("code").as_int(0);

  simpos::SimOrderBook& book = ctx.restaurant.State<simpos::SimOrderBook>();
  simpos::SimSession* target = nullptr;
  if (const auto sessionID = IntAttr(session, "sessionID")) {
    for (simpos::SimSession& s : order->sessions)
      if (s.sessionID == *sessionID) target = &s;
    if (target == nullptr) return ctx.reply.Fail(kSaveErrorNoSession, "Session not found");
    target->dishes.clear();
    target->isDraft = draft;
  } else if (!dishes.empty()) {
    target = &book.AddSession(*order, {.printed = !draft, .isDraft = draft, .courseCode = course});
  }
  for (simpos::SimDish& dish : dishes) book.AddDish(*target, std::move(dish));
  book.Touch(*order);
  ctx.reply.Root().append_child("Session").append_attribute("sessionID") = target ? target->sessionID : 0;
}

// PrintBill bySeats="" <Order visit="" orderIdent=""/><Station .../><Cashier code=""/><Maket code=""/>: prints the
// order's pre-check; the order's Bill flag is set from then on.
SIMPOS_COMMAND(PrintBill) {
  simpos::SimOrder* order = RequestedOrder(ctx);
  if (order == nullptr) return;
  const std::string cashier = ctx.cmd.child("Cashier").attribute("code").value();
  if (cashier.empty() || !ctx.restaurant.FindItem("Employees", "Code", cashier))
    return ctx.reply.Fail(kSaveErrorNoAuthor, "Employee not found: " + cashier);
  order->bill = true;
  ctx.restaurant.State<simpos::SimOrderBook>().Touch(*order);
}
