// Naming a table's further orders: the table's name, a full stop and the lowest number not yet in use.
#include <algorithm>
#include <string>
#include <vector>

#include "client/core/HallPlans.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"

namespace {

// The decimal value at the start of a text, as the handheld reads numbers (0 when none).
int LeadingNumber(std::u16string_view text) {
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = std::min(value * 10 + (c - u'0'), 1000000);
  }
  return value;
}

}  // namespace

int MakeSubTableName(const CTableList& tables, const CHallPlans& plans, std::u16string& name, int planIndex) {
  if (planIndex < 0 || planIndex >= GetPlanCount(plans)) return 1;
  std::vector<int> used{0};
  for (int i = tables.FindNextSubTable(name, -1); i >= 0; i = tables.FindNextSubTable(name, i))
    used.push_back(LeadingNumber(tables.At(i)->Name().substr(name.size() + 1)));
  std::sort(used.begin(), used.end());
  int number = used.back() + 1;
  for (std::size_t i = 0; i + 1 < used.size(); ++i)
    if (used[i + 1] > used[i] + 1) {
      number = used[i] + 1;
      break;
    }
  std::u16string made = name + u'.';
  for (char c : std::to_string(number)) made.push_back(static_cast<char16_t>(c));
  made.resize(std::min<std::size_t>(made.size(), 6));
  if (tables.IndexOfName(made) >= 0) return 0;  // the cut name is taken: orders are matched by name
  name = made;
  return 1;
}

int CWaiterSession::MakeSubTableName(std::u16string& name, int planIndex) const {
  if (!m_pTables || !m_pHallPlans) return 1;
  return ::MakeSubTableName(*m_pTables, *m_pHallPlans, name, planIndex);
}
