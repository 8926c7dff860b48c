// The card commands of the POS simulator: a personal card applied to a visit, and a promo code set on it.
//
// A card's discount comes from the restaurant's PersonalCards section (<Item Code="card" Discount="percent"/>),
// which then also refuses every card it does not list; a restaurant without the section gives every card
// kSimDefaultCardDiscount percent.
#include <charconv>
#include <string>
#include <string_view>

#include "sim/pos/SimCommands.h"
#include "sim/pos/SimOrders.h"

namespace simpos {

namespace {

constexpr int32_t SimErrorUnknownCard = 30;
constexpr int32_t kSimDefaultCardDiscount = 10;
// The order identifier by which the order server names every order of the visit.
constexpr int32_t kSimWholeVisit = 256;

// A number attribute that must be there; false (the reply failed) otherwise.
bool NumberAttribute(SimCommandContext& ctx, const pugi::xml_node& node, const char* name, int32_t& value) {
  const std::string_view text = node.attribute(name).value();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) return true;
  ctx.reply.Fail(SimErrorBadRequest, std::string("The request needs a number in ") + name);
  return false;
}

// The open visit of that identifier; null (the reply failed) when there is none.
SimVisit* OpenVisit(SimCommandContext& ctx, int32_t visitID) {
  SimVisit* visit = ctx.restaurant.State<SimOrderBook>().FindVisit(visitID);
  if (visit != nullptr && !visit->finished) return visit;
  ctx.reply.Fail(SimErrorNoOrder, "Visit not found: " + std::to_string(visitID));
  return nullptr;
}

// The card's discount in percent; false (the reply failed) for a card the restaurant does not know.
bool CardDiscount(SimCommandContext& ctx, const std::string& card, int32_t& percent) {
  if (!ctx.restaurant.Section("PersonalCards")) {
    percent = kSimDefaultCardDiscount;
    return true;
  }
  const pugi::xml_node item = ctx.restaurant.FindItem("PersonalCards", "Code", card);
  if (!item) {
    ctx.reply.Fail(SimErrorUnknownCard, "Personal card not found");
    return false;
  }
  percent = item.attribute("Discount").as_int(kSimDefaultCardDiscount);
  return true;
}

}  // namespace

}  // namespace simpos

using simpos::SimOrderBook;

// ApplyPersonalCard orderIdent="256" visit="" CardCode="" with Station, Interface and Cashier: every order of the
// visit takes the card and its discount.
SIMPOS_COMMAND(ApplyPersonalCard) {
  int32_t visitID = 0;
  if (!simpos::NumberAttribute(ctx, ctx.cmd, "visit", visitID)) return;
  const std::string card = ctx.cmd.attribute("CardCode").value();
  if (card.empty()) return ctx.reply.Fail(simpos::SimErrorBadRequest, "The request needs a CardCode");
  simpos::SimVisit* visit = simpos::OpenVisit(ctx, visitID);
  if (visit == nullptr) return;
  int32_t percent = 0;
  if (!simpos::CardDiscount(ctx, card, percent)) return;
  for (const auto& order : visit->orders) {
    order->cardCode = card;
    order->cardDiscount = percent;
  }
  ctx.restaurant.State<SimOrderBook>().TouchVisit(*visit);
}

// UpdateOrder promoCode="" <Order visit="" orderIdent=""/>: the promo code on that order, or on every order of the
// visit for orderIdent 256. Whatever else the request changes is the plain UpdateOrder's.
SIMPOS_COMMAND_VARIANT(UpdateOrder, PromoCode, [](const pugi::xml_node& cmd) {
  return static_cast<bool>(cmd.attribute("promoCode"));
}) {
  const pugi::xml_node asked = ctx.cmd.child("Order");
  int32_t visitID = 0;
  int32_t orderID = 0;
  if (!simpos::NumberAttribute(ctx, asked, "visit", visitID) ||
      !simpos::NumberAttribute(ctx, asked, "orderIdent", orderID))
    return;
  simpos::SimVisit* visit = simpos::OpenVisit(ctx, visitID);
  if (visit == nullptr) return;
  SimOrderBook& book = ctx.restaurant.State<SimOrderBook>();
  bool found = false;
  for (const auto& order : visit->orders) {
    if (orderID != simpos::kSimWholeVisit && order->orderID != orderID) continue;
    order->promoCode = ctx.cmd.attribute("promoCode").value();
    book.Touch(*order);
    found = true;
  }
  if (!found) return ctx.reply.Fail(simpos::SimErrorNoOrder, "Order not found");

  bool more = false;
  for (const pugi::xml_node& child : ctx.cmd.children()) more = more || std::string_view(child.name()) != "Order";
  if (!more) return;
  if (const simpos::SimHandler plain = simpos::SimCommandTable::Builtin().FindPlain("UpdateOrder")) plain(ctx);
}
