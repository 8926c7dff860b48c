// The names a table's open orders go by on the handhelds. The first open order of a table goes by the table's name
// (common/TableName.h); each further one by that name, a full stop and a number ("Table 5.1", or "12.1" by the
// table's code), which it keeps while it is open: across synchronisations, a restart of the server, and the table's
// other orders paid or closed. A number cannot be worked out again from the orders the POS server holds (once the
// first order of a table is paid, the second is still ".1"), so the numbers are kept in a file of the program
// folder, replaced whole at each change. Orders the file does not know (a lost file, orders made before it) are
// numbered in the order of their visit and order identifiers, the lowest number a table's open orders leave free.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/TableName.h"

// One open order, as far as its name goes.
struct TNamedOrder {
  int32_t VisitID = 0;
  int32_t OrderID = 0;
  std::string TableCode;
  std::string TableName;  // the order's name on the POS server
};

// The numbers of the open orders: 0 for the first of a table, 1, 2, ... for further ones.
class TOrderNumbers {
 public:
  // Kept in the file at `path` (read at the first use); in memory only when `path` is empty.
  explicit TOrderNumbers(std::string path = {});

  // Every open order of the POS server, as a whole order list gives them: the numbers of orders that are not among
  // them any more are freed, and orders not numbered yet are numbered, by their identifiers.
  void Open(std::vector<TNamedOrder> orders);
  // The orders' numbers, in their order. An order not numbered yet (or numbered on another table) takes the lowest
  // number that no other open order of its table has; several such orders are numbered by their identifiers.
  std::vector<int> NumbersOf(const std::vector<TNamedOrder>& orders);

 private:
  struct TEntry {
    std::string table;
    int number = 0;
  };
  using TKey = std::pair<int32_t, int32_t>;

  void LoadLocked();
  void StoreLocked() const;
  // Numbers the orders not numbered yet; whether any was.
  bool NumberLocked(std::vector<TNamedOrder> orders);

  std::string m_path;
  std::mutex m_lock;
  bool m_loaded = false;
  std::map<TKey, TEntry> m_numbers;
};

// The server's numbers, kept in "OrderNames.txt" in the program folder.
TOrderNumbers& OrderNumbers();
// Forgets the numbers held in memory, as a restart does; the next use reads the program folder's file again. For
// tests.
void ResetOrderNumbers();

// The names of the orders of one answer, in their order, by OrderNumbers(): a further order never goes by the name
// of another order of the list.
std::vector<std::string> NamesOfOrders(const tablename::TTableNames& tables, const std::vector<TNamedOrder>& orders);
