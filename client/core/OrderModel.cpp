// The operations on one table order's lines: making lines from the menu, sums, the current line, inserting and
// moving blocks, the modifier-scheme checks, merging equal lines before a save, seats, equality and service time.
#include "client/core/OrderModel.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "platform/os/DeviceClock.h"

// ---- COrderItem ----

void TrimLeft(char16_t* text) {
  // A null pointer is left alone, and so is a text that has no leading blanks.
  if (!text) return;
  int skip = 0;
  while (text[skip] == u' ') ++skip;
  if (skip == 0) return;
  int i = 0;
  // Moves every character after the leading blanks to the front, stopping at the terminator. The
  // next line writes a new terminator. For example, "  ab" has skip 2 and becomes "ab".
  for (; text[i + skip]; ++i) text[i] = text[i + skip];
  text[i] = 0;
}

void TrimRight(char16_t* text) {
  if (!text) return;
  int n = WideLength(text);
  while (n > 0 && text[n - 1] == u' ') text[--n] = 0;
}

void COrderItem::FromMenuItem(const CMenuItem& item) {
  *this = COrderItem{};
  kind = kItemDish;
  menuId = item.ident;
  CopyWide(code, 11, WideView(item.code));
  TrimLeft(code);
  TrimRight(code);
  CopyWide(name, 80, WideView(item.name));
  TrimLeft(name);
  TrimRight(name);
  // One portion is 1000 thousandths, so the sum below is 1 × price/100. A price of 250 gives a sum
  // of 2.5.
  quantity = 1000;
  price = item.price;
  sum = quantity * 0.001 * price * 0.01;
  combo = item.combo;
}

void COrderItem::FromModifier(const CModifier& modifier) {
  *this = COrderItem{};
  kind = kItemModifier;
  menuId = modifier.ident;
  price = modifier.price;
  CopyWide(code, 11, u"  ");
  std::u16string text = u"   ";
  text += WideView(modifier.name);
  // Three blanks plus at most 76 characters gives 79, which leaves room for the terminator in
  // name[80]. A 90-character name makes a text of 93, cut to 79.
  if (text.size() >= 80) text.resize(3 + 76);
  CopyWide(name, 80, text);
}

int COrderItem::LineEquals(const COrderItem& a, const COrderItem& b) {
  // Names, seat, owner and flags are not compared. The sums are doubles built from products, so
  // they are compared within a tolerance rather than exactly.
  return a.quantity == b.quantity && a.price == b.price && a.serverModCount == b.serverModCount &&
         a.menuId == b.menuId && a.kind == b.kind && std::fabs(a.sum - b.sum) <= 0.0001;
}

// ---- sums, the current line, inserting and moving ----

void CTableOrder::RecalcSums() {
  // Each sum is rebuilt from price and quantity, so calling this again never adds the modifiers'
  // shares twice.
  total = 0;
  // The last dish or server combo seen. It stays set across separators, and modifiers that come
  // before any dish add 0.
  COrderItem* dish = nullptr;
  for (COrderItem& line : lines) {
    if (line.kind == kItemDish || line.kind == kItemServerCombo) {
      line.sum = line.price * 0.01 * line.quantity * 0.001;
      total += line.sum;
      dish = &line;
    } else if (line.kind == kItemModifier) {
      // For a dish of quantity 2000 and price 300, the dish sum is 6.0. A modifier priced 50 adds
      // 2.0 × 0.5 = 1.0, so the dish shows 7.0 and the total grows by 7.0.
      const double add = (dish ? dish->quantity : 0) * 0.001 * line.price * 0.01;
      total += add;
      if (dish) dish->sum += add;
    }
  }
}

int CTableOrder::SetCurrentItem(int index) {
  for (COrderItem& line : lines) line.current = 0;
  // Every index below 0 is stored as -1. An index past the end is stored as it is, but no line is
  // marked current.
  currentLine = index >= 0 ? index : -1;
  if (index >= 0 && index < LineCount()) lines[static_cast<std::size_t>(index)].current = 1;
  return 1;
}

int CTableOrder::GiveSeat(COrderItem& line) const {
  // currentSeat counts from 0 and seat counts from 1, so current seat 2 gives seat 3 and -1 gives
  // 0 (no seat). Lines that take no seat keep the seat they already had.
  if (line.TakesSeat()) line.seat = currentSeat >= 0 ? currentSeat + 1 : 0;
  return line.seat;
}

int CTableOrder::InsertItem(const COrderItem& line, int current) {
  for (COrderItem& l : lines) l.current = 0;
  // The copy is appended at the end and becomes currentLine even when `current` is 0. Every other
  // line loses its current flag.
  COrderItem added = line;
  added.current = current;
  GiveSeat(added);
  lines.push_back(added);
  currentLine = LineCount() - 1;
  RecalcSums();
  return 1;
}

int CTableOrder::InsertItemAfter(const COrderItem& line, int index) {
  COrderItem added = line;
  GiveSeat(added);
  // Clamping lets index -1 insert at the front and lets any index past the end append. The current
  // flags and currentLine are not touched here.
  const int at = std::clamp(index + 1, 0, LineCount());
  lines.insert(lines.begin() + at, added);
  RecalcSums();
  return 1;
}

// End (exclusive) of the block that begins at `index`: a separator alone; a combo (made here or from the server)
// with its modifier lines and owned dish lines up to a separator; a plain dish with the modifier lines after it.
int CTableOrder::BlockEnd(int index) const {
  // The index must be a valid line. Example: a plain dish at 4, modifiers at 5 and 6, and a dish
  // at 7 gives 7.
  const COrderItem& head = lines[static_cast<std::size_t>(index)];
  int end = index + 1;
  if (head.IsSeparator()) return end;
  const bool combo = head.combo || head.kind == kItemServerCombo;
  while (end < LineCount()) {
    const COrderItem& next = lines[static_cast<std::size_t>(end)];
    if (next.IsSeparator()) break;
    // Inside a combo, any line that has an owner stays in the block whatever its kind. Outside a
    // combo, only modifier lines stay in it.
    if (!(next.IsModifier() || (combo && next.owner != 0))) break;
    ++end;
  }
  return end;
}

int CTableOrder::MoveItems(int a, int b, int& first, int& second) {
  const int count = LineCount();
  // Gives 0 and leaves the lines unchanged for indices out of range, for a == b, and for a
  // modifier line or an owned line, since only block heads move.
  if (a < 0 || b < 0 || a >= count || b >= count || a == b) return 0;
  for (int i : {a, b}) {
    const COrderItem& line = lines[static_cast<std::size_t>(i)];
    if (line.IsModifier() || line.owner != 0) return 0;
  }
  const int lo = std::min(a, b), hi = std::max(a, b);
  const int loEnd = BlockEnd(lo), hiEnd = BlockEnd(hi);
  if (loEnd > hi) return 0;  // cannot happen for block heads; guards the rotation below
  // [lo, loEnd) [loEnd, hi) [hi, hiEnd)  ->  [hi, hiEnd) [loEnd, hi) [lo, loEnd)
  std::rotate(lines.begin() + lo, lines.begin() + hi, lines.begin() + hiEnd);  // high block first
  const int highLength = hiEnd - hi;
  std::rotate(lines.begin() + lo + highLength, lines.begin() + lo + highLength + (loEnd - lo),
              lines.begin() + hiEnd);  // the middle before the low block
  const int newHigh = lo;
  const int newLow = lo + highLength + (hi - loEnd);
  // In the example, newHigh is 1 and newLow is 1+1+2 = 4. `first` receives the new head of b's
  // block and `second` the new head of a's block.
  first = b == hi ? newHigh : newLow;
  second = a == lo ? newLow : newHigh;
  return 1;
}

int CTableOrder::FindOwnerLine(int index) const {
  // An index past the end starts the search at the last line. On an empty order or a negative
  // index, the loop does not run and the result is -1.
  if (index >= LineCount()) index = LineCount() - 1;
  for (int i = index; i >= 0; --i)
    if (lines[static_cast<std::size_t>(i)].owner == 0) return i;
  return -1;
}

int CTableOrder::FindDishLine(int index) const {
  if (index >= LineCount()) index = LineCount() - 1;
  for (int i = index; i >= 0; --i)
    if (lines[static_cast<std::size_t>(i)].kind == kItemDish) return i;
  return -1;
}

// `index` is moved back to the nearest line that is not a modifier, which can be -1 when modifiers
// start the order. The result counts the modifiers that follow it. With a dish at 3 and modifiers
// at 4 to 6, an index of 5 becomes 3 and the result is 3.
int CTableOrder::ModifierRunLength(int& index) const {
  if (index < 0 || index >= LineCount()) {
    index = -1;
    return 0;
  }
  int dish = index;
  while (dish >= 0 && lines[static_cast<std::size_t>(dish)].IsModifier()) --dish;
  index = dish;
  int count = 0;
  for (int i = dish + 1; i < LineCount() && lines[static_cast<std::size_t>(i)].IsModifier(); ++i) ++count;
  return count;
}

// ---- modifier-scheme checks ----

namespace {

int32_t GroupOf(const CMenuModel& menu, const COrderItem& line) {
  const CModifier* m = menu.FindModifier(line.menuId);
  // A modifier the menu does not know counts as group 0.
  return m ? m->group : 0;
}

bool SchemeUsable(const CModifierScheme* scheme) {
  // This keeps the loops over `groups` within count, which must be between 1 and kMaxGroups.
  return scheme && scheme->count > 0 && scheme->count <= CModifierScheme::kMaxGroups;
}

}  // namespace

// The kind-1 lines right after `line` with owner 0 whose modifier is of `group`.
int CTableOrder::CountGroupLines(const CMenuModel& menu, int line, int32_t group) const {
  int count = 0;
  // Counting stops at the first line that is not a modifier.
  for (int i = line + 1; i < LineCount() && lines[static_cast<std::size_t>(i)].IsModifier(); ++i) {
    const COrderItem& l = lines[static_cast<std::size_t>(i)];
    if (l.owner == 0 && GroupOf(menu, l) == group) ++count;
  }
  return count;
}

// The kind-1 lines right after `line` owned by `owner` whose modifier is of `group`.
int CTableOrder::CountOwnedGroupLines(const CMenuModel& menu, int line, int32_t owner, int32_t group) const {
  int count = 0;
  for (int i = line + 1; i < LineCount() && lines[static_cast<std::size_t>(i)].IsModifier(); ++i) {
    const COrderItem& l = lines[static_cast<std::size_t>(i)];
    if (l.owner == owner && GroupOf(menu, l) == group) ++count;
  }
  return count;
}

int CTableOrder::CheckSchemeGroup(const CMenuModel& menu, int line, const CModifierScheme* scheme, int32_t group,
                                  int& remaining) const {
  // 1000 in `remaining` stands for "no limit". It is left that way whenever the check passes
  // early.
  remaining = 1000;
  if (line < 0 || line >= LineCount() || !SchemeUsable(scheme)) return 1;
  const CSchemeGroup* entry = scheme->FindGroupEntry(group);
  // A group missing from the scheme, or one with both limits 0, puts no bound on the line.
  if (!entry || (entry->minCount == 0 && entry->maxCount == 0)) return 1;
  const COrderItem& l = lines[static_cast<std::size_t>(line)];
  int count;
  if (l.kind == kItemDish)
    count = line == LineCount() - 1 ? 0 : CountGroupLines(menu, line, group);
  else if (l.kind == kItemModifier)
    count = CountOwnedGroupLines(menu, line, l.menuId, group);
  else
    return 1;
  if (count < entry->minCount) return 0;
  // A maxCount of 0 means no upper limit. With max 3 and count 1, `remaining` is 2. A count above
  // the maximum makes it negative but still passes.
  if (entry->maxCount) remaining = entry->maxCount - count;
  return 1;
}

int CTableOrder::CheckSchemeGroups(const CMenuModel& menu, int line, const CModifierScheme* scheme) const {
  if (!SchemeUsable(scheme)) return 1;
  int remaining = 0;
  // Only groups with a minimum are checked. The `remaining` value of each check is thrown away.
  for (int i = 0; i < scheme->count; ++i)
    if (scheme->groups[i].minCount && !CheckSchemeGroup(menu, line, scheme, scheme->groups[i].group, remaining))
      return 0;
  return 1;
}

int CTableOrder::CheckModifierScheme(int line, const CModifier* modifier, const CMenuModel& menu, int& kind,
                                     int& groupIndex) const {
  if (!modifier || !modifier->scheme) return 1;
  const CModifierScheme* scheme = menu.FindScheme(modifier->scheme);
  if (!SchemeUsable(scheme)) return 1;
  for (int i = 0; i < scheme->count; ++i) {
    const CSchemeGroup& entry = scheme->groups[i];
    // Counts the sub-modifiers after `line` that this modifier owns. kind 0 with groupIndex
    // reports the first group that is short.
    if (entry.minCount && CountOwnedGroupLines(menu, line, modifier->ident, entry.group) < entry.minCount) {
      kind = 0;
      groupIndex = i;
      return 0;
    }
  }
  return 1;
}

int CTableOrder::CanAddModifier(const CMenuModel& menu, int32_t modifier) const {
  const int count = LineCount();
  // Gives 0 on an empty order, when no line is unsent (firstUnsent at or past the end), or when
  // the current line is out of range.
  if (count == 0 || firstUnsent >= count || currentLine < 0 || currentLine >= count) return 0;
  if (!menu.FindModifier(modifier)) return 0;
  const COrderItem& cur = lines[static_cast<std::size_t>(currentLine)];
  // Counts the lines, within the run of modifiers right after `from`, that satisfy `take`.
  auto countAfter = [&](int from, auto&& take) {
    int n = 0;
    for (int i = from + 1; i < count && lines[static_cast<std::size_t>(i)].IsModifier(); ++i)
      if (take(lines[static_cast<std::size_t>(i)])) ++n;
    return n;
  };
  auto holds = [&](const COrderItem& l) { return l.menuId == modifier; };
  if (cur.kind == kItemDish) {
    if (!menu.FindItem(cur.menuId)) return 0;
    // The result is how often this modifier already sits in the head's run. It is 0 both on
    // refusal and when the modifier is not there yet.
    return countAfter(currentLine, holds);
  }
  if (cur.kind != kItemModifier) return 0;
  if (cur.owner == 0) {
    int dish = currentLine;
    while (dish >= firstUnsent && dish >= 0 && lines[static_cast<std::size_t>(dish)].kind != kItemDish) --dish;
    if (dish < firstUnsent || dish < 0 || !menu.FindItem(lines[static_cast<std::size_t>(dish)].menuId)) return 0;
    return countAfter(dish, holds);
  }
  int owner = currentLine - 1;
  while (owner >= firstUnsent && owner >= 0 && lines[static_cast<std::size_t>(owner)].menuId != cur.owner) --owner;
  if (owner < firstUnsent || owner < 0) return 0;
  return countAfter(owner, [&](const COrderItem& l) { return l.owner == cur.owner && l.menuId == modifier; });
}

int CTableOrder::CheckRequiredModifiers(const CMenuModel& menu, int line, int& kind, int& groupIndex,
                                        int& lineIndex) const {
  // The result is 1 when nothing is missing. On 0, kind is 0 when a scheme group has too few lines
  // (groupIndex). kind is 1 when a component lacks its own required sub-modifiers (groupIndex and
  // lineIndex).
  if (line < 0 || line >= LineCount()) return 1;
  const COrderItem& l = lines[static_cast<std::size_t>(line)];
  if (l.IsSeparator()) return 1;
  if (l.kind == kItemDish) {
    const CMenuItem* dish = menu.FindItem(l.menuId);
    const CModifierScheme* scheme = dish ? menu.FindScheme(dish->scheme) : nullptr;
    if (!dish || !SchemeUsable(scheme)) return 1;
    if (l.combo || dish->combo) {
      if (!menu.SchemeRequiresChoice(dish->scheme)) return 1;
      // The examined combo's own components (the current line's, when it is elsewhere, say nothing of this one).
      int head = line;
      // Here line is a dish, so head stays at line and only the number of modifiers after it
      // matters. With no components at all, the scheme alone decides.
      if (ModifierRunLength(head) == 0) return menu.SchemeAllowsWithoutChoice(dish->scheme);
      for (int e = 0; e < scheme->count; ++e) {
        const CSchemeGroup& entry = scheme->groups[e];
        int components = 0;
        for (int i = line + 1; i < LineCount() && lines[static_cast<std::size_t>(i)].IsModifier(); ++i) {
          const COrderItem& c = lines[static_cast<std::size_t>(i)];
          // A component belongs to this combo when it has owner 0 or is owned by the combo's menu
          // identifier, and it counts only for the group being checked.
          if ((c.owner != 0 && c.owner != l.menuId) || GroupOf(menu, c) != entry.group) continue;
          ++components;
          const CModifier* component = menu.FindModifier(c.menuId);
          const CModifierScheme* own = component && component->scheme ? menu.FindScheme(component->scheme) : nullptr;
          if (!SchemeUsable(own)) continue;
          for (int g = 0; g < own->count; ++g) {
            const CSchemeGroup& need = own->groups[g];
            // The component's sub-modifiers are searched after the component line, owned by the
            // component's identifier.
            if (need.minCount && CountOwnedGroupLines(menu, i, component->ident, need.group) < need.minCount) {
              kind = 1;
              groupIndex = e;
              lineIndex = i;
              return 0;
            }
          }
        }
        if (components < entry.minCount) {
          kind = 0;
          groupIndex = e;
          return 0;
        }
      }
      return 1;
    }
    for (int e = 0; e < scheme->count; ++e) {
      const CSchemeGroup& entry = scheme->groups[e];
      if (!entry.minCount) continue;
      int count = 0;
      for (int i = line + 1; i < LineCount() && lines[static_cast<std::size_t>(i)].IsModifier(); ++i)
        count += GroupOf(menu, lines[static_cast<std::size_t>(i)]) == entry.group;
      if (count < entry.minCount) {
        kind = 0;
        groupIndex = e;
        return 0;
      }
    }
    return 1;
  }
  // Server combos and any other kinds always pass.
  if (l.kind != kItemModifier) return 1;
  if (l.owner != 0) {
    int top = line - 1;
    while (top >= firstUnsent && top >= 0 && lines[static_cast<std::size_t>(top)].owner != 0) --top;
    if (top < firstUnsent || top < 0) return 1;
    return CheckModifierScheme(top, menu.FindModifier(lines[static_cast<std::size_t>(top)].menuId), menu, kind,
                               groupIndex);
  }
  const CModifier* own = menu.FindModifier(l.menuId);
  return own && own->scheme ? CheckModifierScheme(line, own, menu, kind, groupIndex) : 1;
}

// ---- saving ----

// End (exclusive) of a line's dependants: the block of a combo, the modifier lines of a plain dish.
int CTableOrder::DependantsEnd(int index) const { return BlockEnd(index); }

int CTableOrder::LinesEqualWithModifiers(int a, int b, int sectionEnd) const {
  const COrderItem& A = lines[static_cast<std::size_t>(a)];
  const COrderItem& B = lines[static_cast<std::size_t>(b)];
  // Only a dish or a server combo can head a merge. Quantity and price are left out on purpose,
  // since merging adds the quantities.
  if (A.kind != kItemDish && A.kind != kItemServerCombo) return 0;
  if (A.kind != B.kind || A.menuId != B.menuId || (A.combo != 0) != (B.combo != 0)) return 0;
  if (A.owner != 0 || B.owner != 0 || A.seat != B.seat) return 0;
  // Dependants are cut at the separator that ends the section, so a block never reaches into the
  // next course.
  const int aEnd = std::min(DependantsEnd(a), sectionEnd);
  const int bEnd = std::min(DependantsEnd(b), sectionEnd);
  if (aEnd - a != bEnd - b) return 0;
  // A dependant as it counts for equality: which modifier, under which line, with which typed name.
  auto key = [](const COrderItem& l) {
    // The typed name counts only when nameGiven is set. Otherwise, two lines of the same modifier
    // match whatever their names.
    return std::make_tuple(l.kind, l.menuId, l.owner,
                           l.nameGiven ? std::u16string(WideView(l.name)) : std::u16string());
  };
  using Key = decltype(key(A));
  std::vector<Key> aKeys, bKeys;
  for (int i = a + 1; i < aEnd; ++i) aKeys.push_back(key(lines[static_cast<std::size_t>(i)]));
  for (int i = b + 1; i < bEnd; ++i) bKeys.push_back(key(lines[static_cast<std::size_t>(i)]));
  if (A.combo || A.kind == kItemServerCombo) return aKeys == bKeys;  // components in the same order
  // A plain dish's modifiers in any order, each as often.
  std::sort(aKeys.begin(), aKeys.end());
  std::sort(bKeys.begin(), bKeys.end());
  return aKeys == bKeys;
}

void CTableOrder::MergeEqualLines() {
  for (int a = 0; a < LineCount(); ++a) {
    // Sent lines and separators never absorb others. The section for a runs up to the next
    // separator.
    if (lines[static_cast<std::size_t>(a)].sent || lines[static_cast<std::size_t>(a)].IsSeparator()) continue;
    int sectionEnd = a + 1;
    while (sectionEnd < LineCount() && !lines[static_cast<std::size_t>(sectionEnd)].IsSeparator()) ++sectionEnd;
    for (int b = a + 1; b < sectionEnd;) {
      const int bEnd = DependantsEnd(b);
      bool unsent = true;
      // A block with any sent line, whether the head or a dependant, is never merged away.
      for (int i = b; i < bEnd; ++i) unsent = unsent && !lines[static_cast<std::size_t>(i)].sent;
      if (!unsent || !LinesEqualWithModifiers(a, b, sectionEnd)) {
        ++b;
        continue;
      }
      // b is not advanced after the erase, because the next block moves down to index b.
      lines[static_cast<std::size_t>(a)].quantity += lines[static_cast<std::size_t>(b)].quantity;
      lines.erase(lines.begin() + b, lines.begin() + bEnd);
      const int removed = bEnd - b;
      sectionEnd -= removed;
      // Example: a=0, b=2, bEnd=4. A currentLine of 5 becomes 3, and a currentLine of 3 (inside
      // the removed block) becomes 0.
      if (currentLine >= bEnd)
        currentLine -= removed;
      else if (currentLine >= b)
        currentLine = a;
    }
  }
}

void CTableOrder::RemoveEmptySeparators() {
  // Lines before firstUnsent are never touched. Each pass removes one separator, and passes repeat
  // until nothing changes.
  const int from = std::max(firstUnsent, 0);
  bool removed = true;
  while (removed) {
    removed = false;
    const int count = LineCount();
    // Example: dish, S, S, S loses its trailing separators one pass at a time and ends as the dish
    // alone.
    if (count > from && lines.back().IsSeparator()) {
      lines.pop_back();
      removed = true;
      continue;
    }
    for (int i = from; i + 1 < count; ++i)
      if (lines[static_cast<std::size_t>(i)].IsSeparator() && lines[static_cast<std::size_t>(i + 1)].IsSeparator()) {
        lines.erase(lines.begin() + i);
        removed = true;
        break;
      }
  }
  // The current line is only clamped to the new end, and on an empty order it becomes -1.
  if (currentLine >= LineCount()) currentLine = LineCount() - 1;
}

// ---- seats ----

int CTableOrder::GetSeatLabel(int seat, CSeatLabel& label) const {
  // `seat` counts from 0 and must be below both guests and the size of closedSeats, or the result
  // is 0.
  if (seat < 0 || seat >= guests || seat >= static_cast<int>(closedSeats.size())) return 0;
  label = CSeatLabel{};
  if (seat < kSeatLabels && seatLabels[seat][0]) {
    CopyWide(label.text, 12, WideView(seatLabels[seat]));
  } else {
    std::u16string number;
    // With no label stored, the text is the seat number counted from 1, so seat 0 reads "1".
    IntToWString(seat + 1, 12, number);
    CopyWide(label.text, 12, number);
  }
  label.closed = closedSeats[static_cast<std::size_t>(seat)] ? 1 : 0;
  return 1;
}

int CTableOrder::FirstOpenSeat() const {
  CSeatLabel label;
  // The loop ends at the first seat that GetSeatLabel refuses. The result is -1 when every seat is
  // closed or there are none.
  for (int seat = 0; GetSeatLabel(seat, label); ++seat)
    if (!label.closed) return seat;
  return -1;
}

void CTableOrder::EnsureOpenCurrentSeat() {
  CSeatLabel label;
  // A current seat that is out of range (including -1) or closed is replaced by the first open
  // one, which may itself be -1.
  if (!GetSeatLabel(currentSeat, label) || label.closed) currentSeat = FirstOpenSeat();
}

// ---- comparisons, time, prices ----

int CTableOrder::Equals(const CTableOrder& other) const {
  // Lines are compared in order with LineEquals. Seats, owners and names do not take part.
  if (Name() != other.Name() || guests != other.guests || LineCount() != other.LineCount()) return 0;
  for (int i = 0; i < LineCount(); ++i)
    if (!COrderItem::LineEquals(lines[static_cast<std::size_t>(i)], other.lines[static_cast<std::size_t>(i)]))
      return 0;
  return 1;
}

// Always 0, whatever the other order.
int CTableOrder::SameHeader(const CTableOrder& /*other*/) const { return 0; }

int32_t CTableOrder::MinuteOfWeek(const os::DateTime& utc) {
  const int weekday = static_cast<int>(os::DaysFromYearOne(utc) % 7);  // 1 January of year 1 was a Monday
  // Values run from 0 (Monday 00:00) to just below a week. Example: weekday 2 at 13:05 gives
  // (2×24+13)×60+5 = 3665.
  return (weekday * 24 + utc.hour) * 60 + utc.minute;
}

int CTableOrder::IsServiceTimeExceeded(uint32_t servMinutes, const os::DateTime& utcNow) const {
  const int32_t now = MinuteOfWeek(utcNow);
  // When now is earlier in the week than changeStamp, the week has wrapped around once. Example: a
  // stamp at Sunday's last minute and now at Monday 00:05 gives a few minutes, not nearly a week.
  // Gaps of a week or more cannot be seen.
  const int32_t passed = now >= changeStamp ? now - changeStamp : now + kMinutesPerWeek - changeStamp;
  // A time equal to servMinutes is not yet exceeded.
  return static_cast<uint32_t>(passed) > servMinutes;
}

int CTableOrder::IsServiceTimeExceeded() const {
  // Uses the service minutes from the settings and the device's system clock.
  return IsServiceTimeExceeded(static_cast<uint32_t>(g_Settings.TIMES.Serv), os::ToDateTime(os::GetDeviceSystemTime()));
}

void CTableOrder::ApplyPricesToMenu(CMenuModel& menu) {
  menu.ApplyPrices(dishPrices, modifierPrices);
  // Only modifier lines take the new menu prices. Dish lines keep theirs, and sums are left as
  // they are.
  for (COrderItem& line : lines)
    if (line.IsModifier())
      if (const CModifier* m = menu.FindModifier(line.menuId)) line.price = m->price;
}

int CTableOrder::CurrentLineHasSubModifiers(const CMenuModel& menu) const {
  if (currentLine < 0 || currentLine >= LineCount()) return 0;
  const COrderItem& line = lines[static_cast<std::size_t>(currentLine)];
  // A dish line always counts as having sub-modifiers. Modifier lines count only when the menu
  // gives them a scheme or a dish. Every other kind gives 0.
  if (line.kind == kItemDish) return 1;
  if (line.kind != kItemModifier) return 0;
  const CModifier* m = menu.FindModifier(line.menuId);
  return m && (m->scheme || m->dish) ? 1 : 0;
}
