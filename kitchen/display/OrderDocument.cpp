// Parsing SENDING_ORDERS with pugixml.
#include "kitchen/display/OrderDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

std::string_view TrimBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // An empty or all-blank text gives an empty view.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A signed 32-bit whole number in decimal, or 0.
std::int32_t WholeNumberOrZero(std::string_view text) {
  text = TrimBlanks(text);
  // std::from_chars does not accept a leading "+", so it is dropped here; a "-" goes through.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters, an empty text or a value outside int32 all give 0; "12a" gives 0.
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// A decimal number written with "."; 1.0 when the text is not one.
double QuantityOrOne(std::string_view text) {
  text = TrimBlanks(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Also gives 1.0 for out-of-range values and for "inf" or "nan", which from_chars accepts. The
  // "." separator does not depend on the locale.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) ? value : 1.0;
}

std::string_view ChildText(const pugi::xml_node& parent, const char* name) {
  return parent.child(name).text().get();
}

TVduDish ReadDish(const pugi::xml_node& node, const std::string& codePage) {
  TVduDish dish;
  // A DISH written without its DishFlag (a combo title the server shows as a plain line) reads as a dish line.
  if (const pugi::xml_node flag = node.child("DishFlag")) {
    // A name that is not a line kind becomes VDU_DISH_FLAG_UNKNOWN rather than failing the
    // document.
    const auto kind = CheckLineTypeByName(flag.text().get());
    dish.DishFlag = kind ? static_cast<std::uint8_t>(*kind) : VDU_DISH_FLAG_UNKNOWN;
  }
  const std::string_view code = ChildText(node, "DishCode");
  // The cast keeps the low 16 bits, so 70000 becomes 4464.
  dish.DishCode = static_cast<std::uint16_t>(WholeNumberOrZero(code));
  // The code text is the code as written, untrimmed, and cut to 4 bytes between characters. An
  // absent or empty DishCode keeps "0".
  dish.DishCodeText = code.empty() ? "0" : EncodeDisplayText(code, codePage).Prefix(VDU_CODE_TEXT_MAX);
  dish.QNT = QuantityOrOne(ChildText(node, "QNT"));
  dish.PrintGroup = static_cast<std::uint16_t>(WholeNumberOrZero(ChildText(node, "PrintGroup")));
  // Both names are encoded before fitting because the split depends on each one's length in bytes.
  FitSlotNames(EncodeDisplayText(ChildText(node, "DishName"), codePage),
               EncodeDisplayText(ChildText(node, "AltDishName"), codePage), dish);
  return dish;
}

TVduOrder ReadOrder(const pugi::xml_node& node, const std::string& codePage) {
  TVduOrder order;
  // A missing child reads as empty text, so its field becomes 0.
  order.VDUID = WholeNumberOrZero(ChildText(node, "VDUID"));
  order.UnitNum = static_cast<std::uint8_t>(WholeNumberOrZero(ChildText(node, "UnitNum")));
  order.StartSession = WholeNumberOrZero(ChildText(node, "StartSession"));
  order.ExtraOrderID = static_cast<std::uint16_t>(WholeNumberOrZero(ChildText(node, "ExtraOrderID")));
  order.Waiter = EncodeDisplayText(ChildText(node, "Waiter"), codePage).Prefix(VDU_WAITER_MAX);
  // Only element children of DISHES become dishes. Text and comment nodes are skipped, and a
  // missing DISHES gives an order without dishes.
  for (const pugi::xml_node& dish : node.child("DISHES").children())
    if (dish.type() == pugi::node_element) order.Dishes.push_back(ReadDish(dish, codePage));
  return order;
}

}  // namespace

std::vector<TVduOrder> ReadSendingOrders(std::string_view document, const std::string& codePage) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(document.data(), document.size());
  if (!parsed)
    throw std::runtime_error(std::string("Error loading document: ") + parsed.description() + " at offset " +
                             std::to_string(parsed.offset));
  const pugi::xml_node root = doc.document_element();
  // Any other root name fails the whole document.
  if (std::string_view(root.name()) != "SENDING_ORDERS")
    throw std::runtime_error("Error loading document: no SENDING_ORDERS element");
  std::vector<TVduOrder> orders;
  // Every element child of the root is read as an order, whatever its name.
  for (const pugi::xml_node& order : root.children())
    if (order.type() == pugi::node_element) orders.push_back(ReadOrder(order, codePage));
  return orders;
}

void FitSlotNames(const TEncodedText& name, const TEncodedText& altName, TVduDish& dish) {
  // VDU_NAMES_SIZE is 121 - 19 = 102, which leaves 100 text bytes.
  constexpr std::size_t room = VDU_NAMES_SIZE - 2;  // two length bytes
  // The name may use everything except the part of the alternative name, up to 50 bytes, that the
  // name must leave free. Name 80 and alt 70 give 50 and 50. Name 30 and alt 90 give 30 and 70.
  // Name 80 and alt 10 give 80 and 10.
  const std::size_t nameLength = name.FitLength(room - std::min(altName.Bytes.size(), room / 2));
  dish.DishName = name.Bytes.substr(0, nameLength);
  // The alternative name gets the rest, cut between characters.
  dish.AltDishName = altName.Prefix(room - nameLength);
}

std::vector<TVduPacket> OrderPackets(const TVduOrder& order, const TVduTime& time) {
  std::vector<TVduPacket> packets;
  std::size_t next = 0;
  // The do-while makes an order without dishes still give one packet, with a dish count of 0.
  do {
    TVduPacket packet;
    packet.Type = VDU_PACKET_ORDER;
    packet.UnitNum = order.UnitNum;
    packet.StartSession = order.StartSession;
    packet.ExtraOrderID = order.ExtraOrderID;
    packet.Waiter = order.Waiter;
    packet.TimeOfDay = time.TimeOfDay;
    packet.DayNumber = time.DayNumber;
    // For 150 dishes the packets take 74, 74 and 2.
    const std::size_t end = std::min(order.Dishes.size(), next + VDU_MAX_SLOTS);
    packet.Dishes.assign(order.Dishes.begin() + static_cast<std::ptrdiff_t>(next),
                         order.Dishes.begin() + static_cast<std::ptrdiff_t>(end));
    packets.push_back(std::move(packet));
    next = end;
  } while (next < order.Dishes.size());
  return packets;
}
