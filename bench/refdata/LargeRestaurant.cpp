// Generating a large restaurant: names from a few word lists in Latin and Cyrillic letters, prices and codes from
// a fixed sequence, so every run gets the same data.
#include "bench/refdata/LargeRestaurant.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Both lists hold twelve entries, six in Latin and six in Cyrillic letters.
const std::vector<std::string> kWords = {"Grilled", "Smoked",  "Braised", "Baked",   "Fresh",  "Spicy",
                                         "Жареный", "Томлёный", "Домашний", "Пряный", "Лесной", "Сливочный"};
const std::vector<std::string> kThings = {"chicken", "salmon", "beef",  "mushrooms", "cabbage", "dumplings",
                                          "суп",     "салат",  "пирог", "блины",     "рагу",    "котлета"};

// The seed is fixed at 7, so every run draws the same sequence and produces identical text.
struct Writer {
  std::string out;
  uint32_t seed = 7;

  // This is a linear congruential step that returns bits 8 to 31. The first call moves seed 7 to
  // 3429651764 and returns 13397077.
  uint32_t Next() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  }
  void Line(const std::string& text) {
    out += text;
    out += '\n';
  }
};

// This produces ` name="value"` with a leading space. The value is inserted unescaped.
std::string Attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }
std::string Attr(const char* name, long long value) { return Attr(name, std::to_string(value)); }

}  // namespace

std::string LargeRestaurantXml(const LargeRestaurantSize& size) {
  Writer w;
  // The reservation estimates 260 bytes per dish and 120 per modifier, plus 64 KiB for the rest.
  w.out.reserve(static_cast<std::size_t>(size.dishes) * 260 + static_cast<std::size_t>(size.modifiers) * 120 + 65536);
  w.Line(R"(<?xml version="1.0" encoding="utf-8"?>)");
  w.Line(R"(<Restaurant Name="Large test restaurant" ServerVersion="7.0 simulator">)");

  // Folders: 20 top folders of 10 sub-folders each; dishes go into the sub-folders.
  const int tops = 20;
  const int subsPerTop = 10;
  // This collects the 200 sub-folder idents, 1000 to 1199, in order.
  std::vector<int> leafFolders;
  w.Line("  <CategList>");
  for (int t = 0; t < tops; ++t) {
    const int topIdent = 100 + t;
    w.Line("    <Item" + Attr("Ident", topIdent) + Attr("Code", t + 1) + Attr("MainParentIdent", 0) +
           Attr("Name", "Section " + std::to_string(t + 1) + " / Раздел " + std::to_string(t + 1)) +
           Attr("Status", 3) + "/>");
    for (int s = 0; s < subsPerTop; ++s) {
      // For example, t = 3 and s = 4 give ident 1034, code 404 and parent 103.
      const int ident = 1000 + t * subsPerTop + s;
      leafFolders.push_back(ident);
      w.Line("    <Item" + Attr("Ident", ident) + Attr("Code", (t + 1) * 100 + s + 1) + Attr("MainParentIdent", topIdent) +
             Attr("Name", kThings[static_cast<std::size_t>(s) % kThings.size()] + " " + std::to_string(ident)) +
             Attr("Status", 3) + "/>");
    }
  }
  w.Line("  </CategList>");

  // With the defaults this gives 200 groups. The max calls avoid division by zero and guarantee at
  // least one group.
  const int groups = std::max(1, size.modifiers / std::max(1, size.modifiersPerGroup));
  // There is one scheme per 20 dishes, so 500 schemes with the defaults.
  const int schemes = std::max(1, size.dishes / 20);
  const int firstDish = 100000;
  const int firstScheme = 60000;
  const int firstGroup = 50000;
  const int firstModifier = 200000;

  w.Line("  <MenuItems>");
  for (int i = 0; i < size.dishes; ++i) {
    const int ident = firstDish + i;
    // For dish 0, r = 13397077 gives word 1 and thing 5, "Smoked dumplings №1", with QntDecDigits
    // 0. It goes into folder 1000.
    const uint32_t r = w.Next();
    std::string name = kWords[r % kWords.size()] + " " + kThings[(r >> 4) % kThings.size()] + " №" + std::to_string(i + 1);
    std::string item = "    <Item" + Attr("Ident", ident) + Attr("Code", 10000 + i) +
                       Attr("MainParentIdent", leafFolders[static_cast<std::size_t>(i) % leafFolders.size()]) +
                       Attr("Name", name) + Attr("AltName", "Dish " + std::to_string(i + 1)) +
                       Attr("ShortName", "D" + std::to_string(i + 1)) + Attr("QntDecDigits", (r >> 8) % 10 == 0 ? 3 : 0);
    // Dishes whose index is divisible by 3 get no modifier scheme.
    if (i % 3 != 0) item += Attr("ModiScheme", firstScheme + static_cast<int>(r % static_cast<uint32_t>(schemes)));
    if (i % 250 == 0) item += Attr("SaleObjectType", 2);
    // Dish 0, like every 97th dish, gets no price.
    if (i % 97 != 0) item += Attr("Price", 100 + static_cast<int>(r % 5000) * 10);  // a few are not sold here
    // Every 50th dish, dish 0 included, gets status 2.
    item += Attr("Status", i % 50 == 0 ? 2 : 3);
    w.Line(item + "/>");
  }
  w.Line("  </MenuItems>");

  w.Line("  <ModiGroups>");
  int modifier = 0;
  for (int g = 0; g < groups; ++g) {
    const int ident = firstGroup + g;
    w.Line("    <Item" + Attr("Ident", ident) + Attr("Name", "Group " + std::to_string(g + 1) + " / Группа") +
           (g < 2 ? Attr("CommonModifier", 1) : std::string()) + Attr("Status", 3) + ">");
    w.Line("      <RIChildItems>");
    // The modifier counter continues across groups, so modifier idents run consecutively from
    // 200000. Writing stops once size.modifiers have been written.
    for (int m = 0; m < size.modifiersPerGroup && modifier < size.modifiers; ++m, ++modifier) {
      const uint32_t r = w.Next();
      std::string item = "        <TModifier" + Attr("Ident", firstModifier + modifier) +
                         Attr("Name", kThings[r % kThings.size()] + " +" + std::to_string(modifier + 1)) +
                         Attr("Code", modifier + 1) + Attr("Price", static_cast<int>(r % 30) * 10);
      // Groups 9, 19, 29 and so on tie each of their modifiers to a dish chosen by the generator.
      if (g % 10 == 9) item += Attr("Dish", firstDish + static_cast<int>(r % static_cast<uint32_t>(size.dishes)));
      // Each group's first modifier gets MaxOneDish and Flags.
      if (m == 0) item += Attr("MaxOneDish", 2) + Attr("Flags", 64);
      w.Line(item + "/>");
    }
    w.Line("      </RIChildItems>");
    w.Line("    </Item>");
  }
  w.Line("  </ModiGroups>");

  w.Line("  <ModiSchemes>");
  for (int s = 0; s < schemes; ++s) {
    w.Line("    <Item" + Attr("Ident", firstScheme + s) + Attr("Code", "Scheme " + std::to_string(s + 1)) +
           Attr("Status", 3) + ">");
    w.Line("      <RIChildItems>");
    // Schemes cycle through one to four details.
    const int details = 1 + s % 4;
    for (int d = 0; d < details; ++d) {
      // For example, scheme 3 has four details, pointing at groups 50021, 50034, 50047 and 50060.
      const int group = firstGroup + (s * 7 + d * 13) % groups;
      w.Line("        <Item" + Attr("ModiGroup", group) + Attr("Flags", 3) + Attr("UpLimit", 2) +
             Attr("DownLimit", d == 0 && s % 5 == 0 ? 1 : 0) + "/>");
    }
    w.Line("      </RIChildItems>");
    w.Line("    </Item>");
  }
  w.Line("  </ModiSchemes>");

  w.Line("  <Kurses>");
  for (int k = 1; k <= 5; ++k)
    w.Line("    <Item" + Attr("Ident", k) + Attr("Code", k) + Attr("Name", "Course " + std::to_string(k)) +
           Attr("SortNum", 6 - k) + Attr("Manually", 1) + Attr("Status", 3) + "/>");
  w.Line("  </Kurses>");
  w.Line(R"(  <GuestTypes><Item Ident="1" Name="Adult" Status="3"/><Item Ident="2" Name="Child" Status="3"/></GuestTypes>)");
  w.Line(R"(  <UnchangeableOrderTypes><Item Ident="3" Code="3" Name="Delivery" Status="3"/></UnchangeableOrderTypes>)");
  w.Line(R"(  <OrderVoids><Item Ident="1" Code="1" Name="Guest changed mind" ImplOnDishVoid="1" Status="3"/></OrderVoids>)");

  w.Line("  <Employees>");
  for (int e = 0; e < size.waiters; ++e)
    w.Line("    <Item" + Attr("Ident", 2000 + e) + Attr("Code", 1000 + e) +
           Attr("Name", (e % 2 ? "Официант " : "Waiter ") + std::to_string(e + 1)) + Attr("Status", 3) +
           Attr("Registered", 1) + "/>");
  w.Line("  </Employees>");
  w.Line(R"(  <Parameters><Item ParamName="KDSVDUComboComponents" Value="1"/><Item ParamName="KDSClassiffication" Value="0"/></Parameters>)");
  w.Line("</Restaurant>");
  // The accumulated buffer is moved out of the local Writer.
  return std::move(w.out);
}
