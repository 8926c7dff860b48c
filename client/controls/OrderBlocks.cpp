// Finding and moving blocks of order lines.
#include "client/controls/OrderBlocks.h"

#include <algorithm>

#include "client/core/TableList.h"

namespace {

bool BelongsToBlockAbove(const COrderItem& line) { return line.kind == kItemModifier || line.owner != 0; }

}  // namespace

int BlockEnd(const CTableOrder& order, int start) {
  const int count = order.LineCount();
  // Out-of-range starts come back unchanged. A separator is a block of one line, even when
  // modifier lines follow it.
  if (start < 0 || start >= count) return start;
  if (order.lines[std::size_t(start)].kind == kItemSeparator) return start + 1;
  int end = start + 1;
  while (end < count && BelongsToBlockAbove(order.lines[std::size_t(end)])) ++end;
  return end;
}

int BlockStart(const CTableOrder& order, int index) {
  if (index < 0 || index >= order.LineCount()) return index;
  while (index > 0 && order.lines[std::size_t(index)].kind != kItemSeparator &&
         BelongsToBlockAbove(order.lines[std::size_t(index)])) {
    --index;
  }
  return index;
}

int MoveLines(CTableOrder& order, int first, int end, int before) {
  auto at = [&order](int i) { return order.lines.begin() + i; };
  int moved = first;
  if (before < first) {
    std::rotate(at(before), at(first), at(end));
    moved = before;
  } else if (before > end) {
    std::rotate(at(first), at(end), at(before));
    moved = before - (end - first);
  }
  order.RecalcSums();
  return moved;
}
