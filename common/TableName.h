// The name that ties an order to its table between the handheld and the order server. The handheld knows its
// orders by name only: the order server names them in every answer and the handheld finds them by that name, on its
// table buttons and on the hall plans. The bill exchange's table fields hold 11 characters, and two tables of a
// restaurant may share a name ("Table 1" in two halls). So an order goes by its table's name on the POS server only
// when that fits and names that table alone: no other table has that name or has it as its code. Otherwise it goes
// by the table's code. Both ends apply this one rule to the tables of the hall plans, so each name they use stands
// for one table, from the order's creation through every synchronisation.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tablename {

// Characters of the bill exchange's table fields.
inline constexpr std::size_t kChars = 11;
// The UTF-8 bytes that many characters may take.
inline constexpr std::size_t kBytes = kChars * 4;

// Characters (code points) of UTF-8 text, and of UTF-16 text.
std::size_t Characters(std::string_view utf8);
std::size_t Characters(std::u16string_view utf16);
// The first `count` characters of UTF-8 text.
std::string FirstCharacters(std::string_view utf8, std::size_t count);

// A name that fits the table fields: 1 to kChars characters.
bool Fits(std::string_view utf8);
bool Fits(std::u16string_view utf16);

// One table of the restaurant: its code and its name on the POS server (UTF-8).
struct TTable {
  std::string code;
  std::string name;
};

// The restaurant's tables (those of every hall plan), known by their codes, and the names their orders go by.
class TTableNames {
 public:
  TTableNames() = default;
  // A code listed twice is one table, with the name it was first listed with; tables without a code are left out.
  explicit TTableNames(const std::vector<TTable>& tables);

  bool Empty() const { return m_nameOf.empty(); }

  // The name of the orders of the table with that code: its POS name when that fits and no other table has that
  // name or has it as its code; else its code when that fits; else the first kChars characters of the name. A table
  // that is not listed, or is listed without a name, goes by `posName` under the same rule.
  std::string OfOrder(std::string_view code, std::string_view posName = {}) const;

  // The name of a further open order of the table with that code (`number` from 1): the name of its orders (OfOrder),
  // a full stop and the number ("Table 5.1"), where that fits and is no table's name or code nor `taken`; else the
  // code, a full stop and the number ("12.1"), under the same conditions; else the first characters of the code that
  // leave room for the full stop and the number. TableOf gives the table back from the first two.
  std::string OfFurtherOrder(std::string_view code, int number, std::string_view posName = {},
                             const std::function<bool(const std::string&)>& taken = nullptr) const;

  // The code of the table whose orders go by `orderName`: the table that OfOrder names so, or the table of that
  // code (an order made under its code). A further order of a table, named after the table with a full stop and a
  // number ("5.1", or "12345." when the name was cut), belongs to that table, and `further` is set. Empty when the
  // name is no table's.
  std::string TableOf(std::string_view orderName, bool* further = nullptr) const;

 private:
  bool TakenByOther(std::string_view name, std::string_view code) const;
  std::string TableOfWhole(std::string_view orderName) const;

  std::map<std::string, std::string, std::less<>> m_nameOf;                    // code -> POS name
  std::map<std::string, std::vector<std::string>, std::less<>> m_codesNamed;  // POS name -> codes
  std::map<std::string, std::string, std::less<>> m_tableOf;  // order name -> code ("" when two tables go by it)
};

}  // namespace tablename
