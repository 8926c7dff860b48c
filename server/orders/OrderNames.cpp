// The numbers of a table's open orders and the names they give.
#include "server/orders/OrderNames.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "platform/os/FileReplace.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/refdata/RefLists.h"

namespace {

// The journal of order numbers is this file in the program folder, one line per open order after
// the head line.
constexpr const char* kFileName = "OrderNames.txt";
// The head line must match exactly. Any other first line makes LoadLocked drop the whole file, so
// every open order is numbered anew.
constexpr const char* kFileHead = "WBX7 order numbers 1";

// Orders sort by visit and then by order, so NumberLocked numbers (3,1) before (3,2) and both
// before (4,0).
bool ByIdentifiers(const TNamedOrder& a, const TNamedOrder& b) {
  return std::pair(a.VisitID, a.OrderID) < std::pair(b.VisitID, b.OrderID);
}

}  // namespace

TOrderNumbers::TOrderNumbers(std::string path) : m_path(std::move(path)) {}

// The caller holds m_lock. m_loaded is set before reading, so a missing or unreadable file is read
// only once per object, and the numbers start empty from then on.
void TOrderNumbers::LoadLocked() {
  if (m_loaded) return;
  m_loaded = true;
  m_numbers.clear();
  if (m_path.empty()) return;
  std::ifstream file(m_path, std::ios::binary);
  if (!file) return;
  std::string line;
  if (!std::getline(file, line) || line != kFileHead) {
    SaveMessage(std::string("The order numbers in ") + kFileName + " cannot be read; open orders are numbered anew");
    return;
  }
  int skipped = 0;
  while (std::getline(file, line)) {
    // visit;order;number;table code (the code last: it may hold any character but a line end)
    int32_t visit = 0;
    int32_t order = 0;
    int32_t number = -1;
    std::size_t at = 0;
    // Each call reads the decimal before the next ';' from `at` and moves `at` past that ';'. The
    // && chain stops at the first field that fails.
    const auto field = [&line, &at](int32_t& value) {
      const std::size_t end = line.find(';', at);
      const bool read = end != std::string::npos && TryDecimal(line.substr(at, end - at), value);
      at = end + 1;
      return read;
    };
    const bool read = field(visit) && field(order) && field(number);
    // The table code is everything after the third ';', so a code holding ';' survives. For
    // example, "12;3;1;Bar;2" gives visit 12, order 3, number 1 and table "Bar;2".
    const std::string table = read ? line.substr(at) : std::string();
    // The number stays -1 when it could not be read, so both a bad number and a missing code count
    // as skipped.
    if (number < 0 || table.empty()) {
      ++skipped;
      continue;
    }
    // When two lines hold the same visit and order, the later line wins.
    m_numbers[{visit, order}] = {table, number};
  }
  if (skipped > 0)
    SaveMessage(std::string("The order numbers in ") + kFileName + ": " + std::to_string(skipped) +
                " unreadable lines were passed over");
}

// The whole text is rebuilt and replaces the file. If the replacement fails, the numbers in memory
// stand and only the log tells of it.
void TOrderNumbers::StoreLocked() const {
  if (m_path.empty()) return;
  std::string text = std::string(kFileHead) + "\n";
  for (const auto& [key, entry] : m_numbers) {
    // A code with a line end would split its line on reading, so that entry is kept in memory
    // only.
    if (entry.table.find_first_of("\r\n") != std::string::npos) continue;
    text += std::to_string(key.first) + ";" + std::to_string(key.second) + ";" + std::to_string(entry.number) + ";" +
            entry.table + "\n";
  }
  const os::TReplaceResult replaced = os::ReplaceFile(m_path, text);
  if (!replaced)
    SaveMessage("Error: the order numbers could not be kept: " + replaced.Text(m_path) +
                "; a restart may number the open orders anew");
}

// `orders` is taken by value so it can be sorted without touching the caller's list. An order
// already numbered on the same table keeps its number, and a listed duplicate is passed over the
// second time.
bool TOrderNumbers::NumberLocked(std::vector<TNamedOrder> orders) {
  std::sort(orders.begin(), orders.end(), ByIdentifiers);
  // The numbers in use per table, made at the first order to number.
  std::map<std::string, std::set<int>> used;
  bool changed = false;
  for (const TNamedOrder& order : orders) {
    const TKey key{order.VisitID, order.OrderID};
    const auto known = m_numbers.find(key);
    if (known != m_numbers.end() && known->second.table == order.TableCode) continue;
    if (!changed) {
      // The numbers in use are gathered once, before the first change. Numbers given later in this
      // loop are added through `taken`.
      for (const auto& [other, entry] : m_numbers) used[entry.table].insert(entry.number);
    }
    // An order now on another table frees its old number there.
    if (known != m_numbers.end()) used[known->second.table].erase(known->second.number);
    std::set<int>& taken = used[order.TableCode];
    int number = 0;
    while (taken.count(number) != 0) ++number;
    taken.insert(number);
    m_numbers[key] = {order.TableCode, number};
    changed = true;
  }
  return changed;
}

void TOrderNumbers::Open(std::vector<TNamedOrder> orders) {
  std::lock_guard<std::mutex> lock(m_lock);
  LoadLocked();
  std::set<TKey> open;
  for (const TNamedOrder& order : orders) open.emplace(order.VisitID, order.OrderID);
  const std::size_t before = m_numbers.size();
  // Entries for orders missing from the list are dropped first, so their numbers are free for
  // orders numbered in this same call.
  std::erase_if(m_numbers, [&open](const auto& entry) { return open.count(entry.first) == 0; });
  const bool freed = m_numbers.size() != before;
  if (NumberLocked(std::move(orders)) || freed) StoreLocked();
}

std::vector<int> TOrderNumbers::NumbersOf(const std::vector<TNamedOrder>& orders) {
  std::lock_guard<std::mutex> lock(m_lock);
  LoadLocked();
  // No entry is dropped here. After NumberLocked every listed order has an entry, so operator[]
  // only finds existing entries.
  if (NumberLocked(orders)) StoreLocked();
  std::vector<int> numbers;
  numbers.reserve(orders.size());
  for (const TNamedOrder& order : orders) numbers.push_back(m_numbers[{order.VisitID, order.OrderID}].number);
  return numbers;
}

namespace {

// This lock guards only the pointer; the numbers themselves are guarded by their own m_lock.
std::mutex g_numbersLock;
TOrderNumbers* g_numbers = nullptr;

}  // namespace

TOrderNumbers& OrderNumbers() {
  std::lock_guard<std::mutex> lock(g_numbersLock);
  // Never destroyed: a session still naming orders when the process ends must not touch freed numbers.
  if (g_numbers == nullptr) g_numbers = new TOrderNumbers(os::MapPath(kFileName));
  return *g_numbers;
}

void ResetOrderNumbers() {
  std::lock_guard<std::mutex> lock(g_numbersLock);
  delete g_numbers;
  g_numbers = nullptr;
}

// Orders numbered 0 are named first, so every further order's name is checked against all
// first-order names, whatever their place in the list.
std::vector<std::string> NamesOfOrders(const tablename::TTableNames& tables, const std::vector<TNamedOrder>& orders) {
  const std::vector<int> numbers = OrderNumbers().NumbersOf(orders);
  std::vector<std::string> names(orders.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (numbers[i] != 0) continue;
    names[i] = tables.OfOrder(orders[i].TableCode, orders[i].TableName);
    taken.insert(names[i]);
  }
  for (std::size_t i = 0; i < orders.size(); ++i) {
    if (numbers[i] == 0) continue;
    names[i] = tables.OfFurtherOrder(orders[i].TableCode, numbers[i], orders[i].TableName,
                                     [&taken](const std::string& name) { return taken.count(name) != 0; });
    taken.insert(names[i]);
  }
  return names;
}
