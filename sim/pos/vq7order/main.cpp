// vq7order: shows the open orders (or, with --all, the paid ones too) of a POS server (the simulator in the demo) as the POS server holds them: each
// order's guests, its course sessions and their dishes, combos and modifiers, asked for over the POS transport as
// the order server asks.
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "sim/poswire/PosXml.h"

namespace {

// Called for --help, which then exits with status 0, and after any argument error, which then
// exits with status 2.
void Usage() {
  std::cerr << "usage: vq7order [--all] [--key KEY] [--waiter CODE] [--timeout S] ADDRESS [VISIT [ORDER]]\n"
               "  ADDRESS       host or host:port of the POS server (port 2233 when none)\n"
               "  VISIT ORDER   show only this order (ORDER 1 when left out); default: every open order\n"
               "  --all         the closed (paid) orders too\n"
               "  --key KEY     scrambler key ([VQ7SERV] ServPWD)\n"
               "  --waiter CODE only this waiter's open orders\n"
               "  --timeout S   seconds to wait for the server's next bytes ([VQ7SERV] RecvTimeout)\n"
               "exit status: 0 shown, 1 the POS server could not be asked or refused, 2 bad arguments\n";
}

// Names of dishes and modifiers by identifier, from the POS server's menu; empty when it cannot be read.
struct TNames {
  // Dish identifiers to names, filled from the MenuItems reference.
  std::map<std::string, std::string> dishes;
  // Modifier identifiers to names, filled from the child items of the ModiGroups reference.
  std::map<std::string, std::string> modifiers;

  std::string Dish(const pugi::xml_node& line) const { return Named(dishes, line.attribute("id").value()); }
  std::string Modifier(const pugi::xml_node& line) const { return Named(modifiers, line.attribute("id").value()); }

 private:
  // A known identifier gives "Name (id)", any other gives "#id"; for example, id 1005 named Soup
  // shows as "Soup (1005)", and an unknown 1005 shows as "#1005".
  static std::string Named(const std::map<std::string, std::string>& names, const std::string& id) {
    const auto it = names.find(id);
    return it == names.end() ? "#" + id : it->second + " (" + id + ")";
  }
};

using poswire::PosReply;
using poswire::PosRequest;

// One request; the reply when its status is Ok, else nothing (the reason on standard error).
std::optional<PosReply> Ask(poswire::PosClient& client, const PosRequest& request, const char* what) {
  PosReply reply;
  std::string error;
  if (!poswire::Ask(client, request, reply, what, error)) {
    std::cerr << "vq7order: " << error << "\n";
    return std::nullopt;
  }
  return reply;
}

// Sends two reference requests, and either may fail on its own: a failed one leaves its map empty,
// so the order lines still print, with "#id" names.
TNames ReadNames(poswire::PosClient& client) {
  TNames names;
  PosRequest menu("GetRefData");
  menu.Command().append_attribute("RefName") = "MenuItems";
  menu.Command().append_attribute("WithChildItems") = "0";
  if (auto reply = Ask(client, menu, "menu")) {
    // Only each Item's Ident and Name are read from the reply.
    for (const pugi::xml_node& item : reply->Root().child("VQ7Reference").child("Items").children("Item"))
      names.dishes[item.attribute("Ident").value()] = item.attribute("Name").value();
  }
  PosRequest groups("GetRefData");
  groups.Command().append_attribute("RefName") = "ModiGroups";
  if (auto reply = Ask(client, groups, "modifiers")) {
    // Modifiers sit as TModifier children under each group's RIChildItems, so both levels are
    // walked; the groups themselves get no names.
    for (const pugi::xml_node& group : reply->Root().child("VQ7Reference").child("Items").children("Item"))
      for (const pugi::xml_node& modifier : group.child("RIChildItems").children("TModifier"))
        names.modifiers[modifier.attribute("Ident").value()] = modifier.attribute("Name").value();
  }
  return names;
}

// Prints each Modi child of a dish, combo or component on its own line at the given indent; the
// open name and the price appear only when those attributes are present.
void ShowModifiers(const pugi::xml_node& parent, const TNames& names, const char* indent) {
  for (const pugi::xml_node& modi : parent.children("Modi")) {
    std::cout << indent << "+ " << names.Modifier(modi);
    if (modi.attribute("openName")) std::cout << " \"" << modi.attribute("openName").value() << "\"";
    if (modi.attribute("price")) std::cout << "  price " << modi.attribute("price").value();
    std::cout << "\n";
  }
}

void ShowLines(const pugi::xml_node& order, const TNames& names) {
  // Each session line shows its id, draft and printed only when those flags are "1", and its
  // course code when a Course child exists.
  for (const pugi::xml_node& session : order.children("Session")) {
    std::cout << "  session " << session.attribute("sessionID").value()
              << (std::string_view(session.attribute("isDraft").value()) == "1" ? ", draft" : "")
              << (std::string_view(session.attribute("printed").value()) == "1" ? ", printed" : "");
    if (const pugi::xml_node course = session.child("Course"))
      std::cout << ", course " << course.attribute("code").value();
    std::cout << "\n";
    // Only Dish and Combo children are order lines; every other child of the session is skipped.
    for (const pugi::xml_node& line : session.children()) {
      const std::string_view kind = line.name();
      if (kind != "Dish" && kind != "Combo") continue;
      std::cout << "    " << (kind == "Combo" ? "combo " : "") << names.Dish(line) << "  x"
                << line.attribute("quantity").as_int() / 1000.0;
      if (line.attribute("seat")) std::cout << "  seat " << line.attribute("seat").value();
      std::cout << "  price " << line.attribute("price").value() << "  uni " << line.attribute("uni").value() << "\n";
      ShowModifiers(line, names, "      ");
      // Component children print for any line that has them, one level deeper than the line's own
      // modifiers.
      for (const pugi::xml_node& component : line.children("Component")) {
        std::cout << "      - " << names.Dish(component) << "  uni " << component.attribute("uni").value() << "\n";
        ShowModifiers(component, names, "        ");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string address, waiter;
  poswire::ClientOptions options;
  bool all = false;
  // ORDER is read only after VISIT is set; std::stoi failing on either ends in exit status 2.
  std::optional<int32_t> visit, orderID;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--all") {
        all = true;
      } else if (arg == "--key") {
        options.key = value();
      } else if (arg == "--waiter") {
        waiter = value();
      } else if (arg == "--timeout") {
        options.replySeconds = std::stoi(value());
      } else if (arg == "--help" || arg == "-h") {
        Usage();
        return 0;
      } else if (address.empty()) {
        address = arg;
      } else if (!visit) {
        visit = std::stoi(arg);
      } else if (!orderID) {
        orderID = std::stoi(arg);
      } else {
        throw std::invalid_argument("unexpected argument " + arg);
      }
    }
    if (address.empty()) throw std::invalid_argument("ADDRESS is needed");
  } catch (const std::exception& e) {
    std::cerr << "vq7order: " << e.what() << "\n";
    Usage();
    return 2;
  }
  poswire::PosClient client(address, options);

  PosRequest list("GetOrderList");
  // Without --all, only open orders are asked for; --waiter adds a Waiter child that narrows the
  // list to that waiter's code.
  if (!all) list.Command().append_attribute("OnlyOpened") = "1";
  if (!waiter.empty()) list.Command().append_child("Waiter").append_attribute("code") = waiter.c_str();
  std::optional<PosReply> orders;
  // Only the list request is guarded here: an exception while asking for it is reported, and with
  // no reply the exit status is 1.
  try {
    orders = Ask(client, list, "order list");
  } catch (const std::exception& e) {
    std::cerr << "vq7order: " << e.what() << "\n";
  }
  if (!orders) return 1;
  // Names are read once for all orders and only after the list succeeded, so a server that refuses
  // the menu still gets its orders shown.
  const TNames names = ReadNames(client);

  int shown = 0;
  bool failed = false;
  for (const pugi::xml_node& v : orders->Root().children("Visit")) {
    const int32_t visitID = v.attribute("VisitID").as_int();
    // With VISIT given, only that visit's order numbered ORDER is shown, or order 1 when ORDER was
    // left out; with no VISIT every listed order is shown.
    if (visit && *visit != visitID) continue;
    for (const pugi::xml_node& o : v.child("Orders").children("Order")) {
      const int32_t id = o.attribute("OrderID").as_int();
      if (visit && id != orderID.value_or(1)) continue;
      std::cout << "Visit " << visitID << ", order " << id << ": table " << o.attribute("TableCode").value() << " \""
                << o.attribute("OrderName").value() << "\", waiter " << o.attribute("WaiterCode").value()
                << ", version " << o.attribute("Version").value() << ", to pay " << o.attribute("ToPaySum").value()
                << (std::string_view(o.attribute("Bill").value()) == "1" ? ", pre-check printed" : "")
                << (std::string_view(v.attribute("Finished").value()) == "1" ? ", visit finished" : "") << "\n";
      std::cout << "  guests:";
      // Guests are numbered from 1 in the order the reply lists them.
      int seat = 0;
      for (const pugi::xml_node& g : v.child("Guests").children("Guest"))
        std::cout << " " << ++seat << " " << g.attribute("GuestLabel").value()
                  << (std::string_view(g.attribute("closed").value()) == "1" ? " (closed)" : "");
      std::cout << "\n";
      // Each order's lines take their own GetOrder request, naming the visit and the order
      // identifier.
      PosRequest lines("GetOrder");
      pugi::xml_node order = lines.Command().append_child("Order");
      order.append_attribute("visit") = visitID;
      order.append_attribute("orderIdent") = id;
      if (const std::optional<PosReply> reply = Ask(client, lines, "order lines")) {
        ShowLines(reply->Root().child("Order"), names);
      } else {
        // A failed line request does not stop the loop: the header stays printed, the order counts
        // as shown, and the exit status becomes 1 at the end.
        failed = true;
      }
      ++shown;
    }
  }
  // With nothing shown, the message follows both switches: --all with a VISIT gives "No such
  // order.", and neither gives "No open orders.".
  if (shown == 0) std::cout << (all ? (visit ? "No such order.\n" : "No orders.\n")
                                    : (visit ? "No such open order.\n" : "No open orders.\n"));
  return failed ? 1 : 0;
}
