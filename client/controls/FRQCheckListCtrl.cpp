// The order list: painting the rows from the order, taps that open a line's modifier groups, and moving blocks.
#include "client/controls/FRQCheckListCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "client/controls/ControlHelpers.h"
#include "client/controls/ControlSettings.h"
#include "client/controls/Layout.h"
#include "client/controls/OrderBlocks.h"
#include "client/controls/OrderColours.h"
#include "client/controls/OrderItemView.h"
#include "client/controls/OrderLineText.h"
#include "client/controls/OrderMenuPanel.h"
#include "client/controls/TextMeasure.h"
#include "client/controls/WindowClasses.h"
#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"

using namespace gui;

namespace {

// Stops at the first zero, or at the end of the fixed array when there is none, so a name that
// fills the array is never read past.
std::u16string_view NameOf(const COrderItem& line) {
  std::size_t n = 0;
  while (n < std::size(line.name) && line.name[n]) ++n;
  return std::u16string_view(line.name, n);
}

void DrawCellText(HDC hdc, std::u16string_view text, RECT area, UINT align) {
  DrawText(hdc, text.data(), int(text.size()), &area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
}

// The quantity left-aligned in its column: one wider than the column (a weighed dish's "0.350" at 240 x 320) takes
// a smaller font, each 0.9 of the last down to the labels' smallest, rather than losing a digit at the edge. The
// font height keeps the sign the settings give it.
void DrawQuantityText(HDC hdc, std::u16string_view text, RECT area) {
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  CDcTextMeasure measure(hdc);
  const int setting = ListFontHeight();
  const int sign = setting < 0 ? -1 : 1;
  // With a setting of 20 and a smallest of 14, the sizes go 20, 18, 16, 14; the loop stops at the
  // first that fits, or at the smallest even when that still overflows.
  int size = std::abs(setting);
  const int smallest = std::min(size, SmallestLabelFont());
  for (;;) {
    measure.SelectFont(sign * size, FW_NORMAL);
    if (measure.Measure(text).cx <= area.right - area.left || size <= smallest) break;
    size = std::max(smallest, size * 9 / 10);
  }
  DrawCellText(hdc, text, area, DT_LEFT);
}

// A line that the order list moves with its block; other lines never move.
bool Movable(const COrderItem& line) {
  // Separators qualify, and so do dishes that have no owner or have a non-zero combo.
  return line.kind == kItemSeparator || (line.kind == kItemDish && (line.owner == 0 || line.combo != 0));
}

}  // namespace

CFRQCheckListCtrl::CFRQCheckListCtrl(HWND parent, UINT id, int left, int top, int width, int height) {
  Create(g_wcFRQCheckListCtrl, parent, RECT{left, top, left + width, top + height}, u"", kStyle, 0, id);
}

CFRQCheckListCtrl::~CFRQCheckListCtrl() {
  if (HWND list = UnsubclassWindow()) DestroyWindow(list);
}

BOOL CFRQCheckListCtrl::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& result, DWORD) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      // The list's own selection handling does not run: a tap means what the order says it means.
      OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      result = 0;
      return 1;
    case OCM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code != NM_CUSTOMDRAW) return 0;
      result = OnCustomDraw(reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam));
      return 1;
    }
    default:
      return 0;
  }
}

int CFRQCheckListCtrl::RowCount() const { return int(SendMessage(hwnd, LVM_GETITEMCOUNT, 0, 0)); }

// The list holds one empty placeholder row per order line; every cell is painted from the order,
// so only the row count has to match it. With no order, the list stays empty.
void CFRQCheckListCtrl::SetTableOrder(int index) {
  tableIndex = index;
  SendMessage(hwnd, LVM_DELETEALLITEMS, 0, 0);
  const CTableOrder* order = Order();
  const int lines = order ? order->LineCount() : 0;
  for (int i = 0; i < lines; ++i) ListViewInsertItem(hwnd, LVIF_TEXT, i, u"", 0, 0, 0, 0);
}

// ---- painting ----

LRESULT CFRQCheckListCtrl::OnCustomDraw(const NMLVCUSTOMDRAW* draw) {
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) PaintRows(draw->nmcd.hdc);
  return CDRF_DODEFAULT;
}

void CFRQCheckListCtrl::PaintRows(HDC hdc) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The whole client area is whitened first, so the space below the last row is white too.
  FillRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(hdc, TRANSPARENT);
  const int bitsPerPixel = GetDeviceCaps(hdc, BITSPIXEL);
  const int first = int(SendMessage(hwnd, LVM_GETTOPINDEX, 0, 0));
  // last is exclusive: with a top row of 10, 8 rows per page and 15 rows, rows 10 to 14 are
  // painted.
  const int last = std::min(first + int(SendMessage(hwnd, LVM_GETCOUNTPERPAGE, 0, 0)), RowCount());
  for (int row = first; row < last; ++row) PaintRow(hdc, row, bitsPerPixel);
}

void CFRQCheckListCtrl::PaintRow(HDC hdc, int row, int bitsPerPixel) {
  const CTableOrder* order = Order();
  // Rows beyond the order's lines, or any row when there is no order, are left white.
  if (!order || row >= order->LineCount()) return;
  const COrderItem& line = order->lines[std::size_t(row)];
  RECT bounds;
  // LVM_GETITEMRECT reads the wanted part from left before it fills the rectangle, so left must
  // hold LVIR_BOUNDS.
  bounds.left = LVIR_BOUNDS;
  SendMessage(hwnd, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&bounds));
  const bool current = line.current != 0;

  // Separators take the course colours from the settings and show only their name, indented two
  // spaces; a current separator is written in white.
  if (line.kind == kItemSeparator) {
    const TCourcesSettings& courses = g_Settings.Cources;
    FillSolid(hdc, bounds, COLORREF(current ? courses.clrCourseSel : courses.clrCourse));
    SetTextColor(hdc, current ? ordercolours::kWhite : ordercolours::kBlack);
    DrawCellText(hdc, u"  " + std::u16string(NameOf(line)), bounds, DT_LEFT);
    return;
  }

  // The palette depends on the screen's colour depth; both the background and the text pick the
  // current colour first, then the sent one, then the rest.
  const ordercolours::COrderListColours colours = ordercolours::OrderListColours(bitsPerPixel);
  const bool sent = line.sent != 0;
  FillSolid(hdc, bounds,
       current ? colours.currentBackground : sent ? colours.sentBackground : colours.otherBackground);
  SetTextColor(hdc, current ? colours.currentText : sent ? colours.sentText : colours.otherText);

  // Columns 0 to 3 hold the code, name, quantity and sum; their left edges are running sums of the
  // widths, starting from the row's left.
  int width[4];
  for (int c = 0; c < 4; ++c) width[c] = int(SendMessage(hwnd, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
  const int nameLeft = bounds.left + width[0];
  const int quantityLeft = nameLeft + width[1];
  const int sumLeft = quantityLeft + width[2];
  const std::u16string name = (line.owner != 0 ? u"  " : u"") + std::u16string(NameOf(line));
  DrawCellText(hdc, name, RECT{nameLeft, bounds.top, nameLeft + width[1], bounds.bottom}, DT_LEFT);
  if (!ShowsQuantity(line)) return;
  // The code is drawn across the whole row from its left edge, where column 0 begins.
  DrawCellText(hdc, CodeText(line), bounds, DT_LEFT);
  DrawQuantityText(hdc, QuantityText(line), RECT{quantityLeft, bounds.top, quantityLeft + width[2], bounds.bottom});
  DrawCellText(hdc, SumText(line), RECT{sumLeft, bounds.top, sumLeft + width[3], bounds.bottom}, DT_RIGHT);
}

// ---- taps ----

void CFRQCheckListCtrl::RedrawRows(int first, int last) {
  if (first > last) std::swap(first, last);
  SendMessage(hwnd, LVM_REDRAWITEMS, WPARAM(std::max(first, 0)), LPARAM(last));
}

void CFRQCheckListCtrl::SelectRow(int row) {
  ListViewSetItemState(hwnd, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessage(hwnd, LVM_ENSUREVISIBLE, WPARAM(row), 0);
}

void CFRQCheckListCtrl::MakeCurrent(int row) {
  CTableOrder* order = Order();
  // Read before SetCurrentItem replaces it, so the old row can be redrawn.
  const int previous = order->currentLine;
  order->SetCurrentItem(row);
  RedrawRows(row, row);
  // The row that was current loses its highlight on the screen too.
  if (previous >= 0 && previous != row) RedrawRows(previous, previous);
  SelectRow(row);
}

void CFRQCheckListCtrl::OnLButtonDown(POINT point) {
  int row = 0;
  if (!ListViewItemFromY(hwnd, point, &row)) return;
  const CTableOrder* order = Order();
  if (!order || row >= order->LineCount()) return;
  // The owner can refuse any tap through CheckComponents, and lines already sent never react.
  if (owner && !owner->CheckComponents()) return;
  const COrderItem& line = order->lines[std::size_t(row)];
  if (line.sent) return;
  // Separators, owned modifiers and other modifiers each have their own tap, and everything else
  // is treated as a dish.
  if (line.kind == kItemSeparator) {
    TapSeparator(row);
  } else if (line.kind == kItemModifier && line.owner != 0) {
    TapOwnedModifier(row);
  } else if (line.kind == kItemModifier) {
    TapModifier(row);
  } else {
    TapDish(row);
  }
}

void CFRQCheckListCtrl::TapSeparator(int row) {
  MakeCurrent(row);
  // A separator has no modifiers, so the panel's modifier levels are popped.
  if (owner) owner->PopLevelsOfKinds(kModifierLevelKinds, false);
}

void CFRQCheckListCtrl::TapOwnedModifier(int row) {
  MakeCurrent(row);
  bool done = false;
  if (owner) owner->CloseModifierLevel(&done, true);
}

void CFRQCheckListCtrl::TapModifier(int row) {
  const CTableOrder* order = Order();
  // Walks back to the dish the modifier belongs to: with a dish at 4 and modifiers at 5 and 6, a
  // tap on 6 finds 4; the walk stops at row 0 whatever its kind.
  int dish = row;
  while (dish > 0 && order->lines[std::size_t(dish)].kind != kItemDish) --dish;
  int run = dish;
  const int modifiers = order->ModifierRunLength(run);
  // Read before MakeCurrent changes it, to tell whether the tap stayed within the same dish's run.
  const int previous = order->currentLine;
  MakeCurrent(row);
  if (!owner) return;
  bool done = false;
  owner->CloseModifierLevel(&done, false);
  // A previous line outside the dish and its run (4 to 6 in the example) means the tap came from
  // another block, so that block's modifier levels are popped.
  if (previous < dish || previous > dish + modifiers) owner->PopLevelsOfKinds(kModifierLevelKinds, false);
  const CMenuModel* menu = SessionMenu();
  const CModifier* modifier = menu ? menu->FindModifier(order->lines[std::size_t(row)].menuId) : nullptr;
  COrderMenuPanel& panel = owner->MenuPanel();
  // Nothing opens for an unknown modifier, for one without a scheme, or for one whose scheme the
  // panel already shows on top.
  if (!modifier || modifier->scheme < 1 || panel.TopLevelId() == modifier->scheme) return;
  panel.PushLevel(kLevelModifierGroups, modifier->scheme, panel.TopLevelId(), 0);
  panel.Fill(modifier->scheme, kLevelModifierGroups);
  owner->RedrawPanel();
}

void CFRQCheckListCtrl::TapDish(int row) {
  const CTableOrder* order = Order();
  const COrderItem& line = order->lines[std::size_t(row)];
  const CMenuModel* menu = SessionMenu();
  const CMenuItem* item = menu ? menu->FindItem(line.menuId) : nullptr;
  if (!item || item->unavailable) return;
  const int current = order->currentLine;
  // A tap outside the current line's block pops the modifier levels that were opened for that
  // block.
  if (owner && current >= 0 && current < order->LineCount()) {
    const int start = BlockStart(*order, current);
    if (row < start || row >= BlockEnd(*order, start)) owner->PopLevelsOfKinds(kModifierLevelKinds, false);
  }
  MakeCurrent(row);
  if (!owner) return;
  COrderMenuPanel& panel = owner->MenuPanel();
  // A second tap on the line whose groups are shown already opens nothing more.
  if (panel.TopLevelKind() == kLevelSchemeGroups && panel.TopLevelId() == item->scheme) return;
  // Groups open for a mandatory choice, meaning an 'L' dish with a scheme not already on top, or
  // for any combo dish; other dishes only become current.
  const bool mandatory = item->scheme >= 1 && item->type == 'L' && item->scheme != panel.TopLevelId();
  if (!mandatory && !item->combo) return;
  // The level names the dish's scheme, as every other way to a dish's groups does: a level is looked up as a
  // scheme first, so the dish's own number could name another scheme when the panel shows the level again.
  panel.PushLevel(kLevelSchemeGroups, item->scheme, panel.TopLevelId(), 0);
  panel.Fill(item->scheme, kLevelSchemeGroups);
  owner->RedrawPanel();
}

// ---- moving blocks ----

void CFRQCheckListCtrl::MoveBlock(int first, int end, int before) {
  CTableOrder* order = Order();
  const int moved = MoveLines(*order, first, end, before);
  order->SetCurrentItem(moved);
  RedrawRows(std::min(first, before), std::max(end, before));
  SelectRow(moved);
}

// Answers 1 when the block moved, and also for a line that is not movable, where nothing moves;
// otherwise it answers 0.
int CFRQCheckListCtrl::MoveItemUp() {
  CTableOrder* order = Order();
  if (!order || RowCount() < 2) return 0;
  const int c = order->currentLine;
  // The first row and the line at firstUnsent never move up.
  if (c < 1 || c >= order->LineCount() || c == order->firstUnsent) return 0;
  const COrderItem& line = order->lines[std::size_t(c)];
  // A line already on the server stays where it is.
  if (line.kind == kItemModifier || line.sent) return 0;
  if (!Movable(line)) return 1;
  // The walk skips modifiers and owned lines to reach the head of the block above: with a dish at
  // 0, its modifier at 1 and the current dish at 2, the block from 2 moves before row 0.
  for (int i = c - 1; i >= 0; --i) {
    const COrderItem& above = order->lines[std::size_t(i)];
    if (above.sent) return 0;
    if (above.kind == kItemModifier || above.owner != 0) continue;
    if (above.kind == kItemSeparator && line.kind == kItemSeparator) return 0;
    // A server combo is no place to move to: the walk ends there.
    if (above.kind != kItemDish && above.kind != kItemSeparator) return 0;
    MoveBlock(c, BlockEnd(*order, c), i);
    return 1;
  }
  return 0;
}

int CFRQCheckListCtrl::MoveItemDown() {
  CTableOrder* order = Order();
  const int rows = RowCount();
  if (!order || rows < 2) return 0;
  const int c = order->currentLine;
  // The last row and a current line out of range stay put, as does everything when the rows do not
  // outnumber firstUnsent.
  if (c < 0 || c >= rows - 1 || rows <= order->firstUnsent || c >= order->LineCount()) return 0;
  const COrderItem& line = order->lines[std::size_t(c)];
  // A line already on the server stays where it is.
  if (line.kind == kItemModifier || line.sent) return 0;
  if (!Movable(line)) return 1;
  const int end = BlockEnd(*order, c);
  // A block that already ends the order has nothing below it to pass.
  if (end >= std::min(rows, order->LineCount())) return 0;
  const COrderItem& next = order->lines[std::size_t(end)];
  // Past a separator, the block moves just below it; past a dish, it moves below that dish's whole
  // block: with the current block at 3 to 5 and the next at 5 to 7, the lines from 3 move before
  // row 7.
  int after = end + 1;
  if (next.kind == kItemSeparator) {
    if (line.kind == kItemSeparator) return 0;
  } else if (next.kind == kItemDish) {
    after = BlockEnd(*order, end);
    if (line.kind == kItemSeparator && after < order->LineCount() &&
        order->lines[std::size_t(after)].kind == kItemSeparator) {
      return 0;
    }
  } else {
    // A server combo ends the walk: nothing moves past it.
    return 0;
  }
  MoveBlock(c, end, after);
  return 1;
}
