// Cells of a menu button panel: hit tests, bounds and the flags the owner sets.
#include "client/controls/MenuButtonPanel.h"

#include <algorithm>

#include "client/controls/MenuCellPainter.h"

using namespace gui;

// Only folder and dish cells give their record as a CMenuItem; every other kind gives null even
// when item is set, so callers need not check the kind first.
CMenuItem* CMenuCell::MenuItem() const {
  return kind == kCellFolder || kind == kCellDish ? static_cast<CMenuItem*>(item) : nullptr;
}

// The four modifier kinds (3, 5, 6, 7) give their record; plain, folder and dish cells give null.
CModifier* CMenuCell::Modifier() const {
  switch (kind) {
    case kCellModifier:
    case kCellSchemeGroup:
    case kCellSubModifier:
    case kCellLineGroup:
      return static_cast<CModifier*>(item);
    default:
      return nullptr;
  }
}

// Identifier, enabled flag, bitmaps and text are kept as well; clearing visible makes HitTest pass
// the cell over.
void CMenuCell::Clear() {
  kind = kCellPlain;
  item = nullptr;
  visible = 0;
  minimum = maximum = chosen = 0;
}

CMenuButtonPanel::~CMenuButtonPanel() = default;

// The look is read once per paint, so every cell of one paint sees the same settings, pictures and
// table list; the painter holds a reference to it, and the look outlives the painter here.
void CMenuButtonPanel::Paint(HDC hdc) const {
  const CMenuButtonLook look = CMenuButtonLook::Current();
  const CMenuCellPainter painter(hdc, look);
  for (const CMenuCell& cell : cells) painter.Paint(cell);
}

// Cells are tried in vector order, so where cells overlap the one added first wins, and a hidden
// or disabled cell lets the point fall through to a later one.
int CMenuButtonPanel::HitTest(int x, int y) const {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const CMenuCell& cell = cells[i];
    if (cell.visible && cell.enabled && cell.Holds(x, y)) return int(i);
  }
  return -1;
}

// A miss and a hit on a cell whose identifier is 0 both give 0.
int CMenuButtonPanel::HitTestId(int x, int y) const {
  const int index = HitTest(x, y);
  return index < 0 ? 0 : cells[std::size_t(index)].id;
}

// Every cell is searched, hidden or disabled ones included.
int CMenuButtonPanel::IndexOfId(int id) const {
  auto it = std::find_if(cells.begin(), cells.end(), [id](const CMenuCell& c) { return c.id == id; });
  return it == cells.end() ? -1 : int(it - cells.begin());
}

namespace {

// The union's starting point: a range without cells answers it unchanged.
constexpr RECT kNoBounds{2000, 2000, 0, 0};

// Right and bottom are left + width and top + height, the same edges Holds counts as inside.
// Example: kNoBounds extended by a cell at 10, 20 of size 30 x 40 gives {10, 20, 40, 60}.
void Extend(RECT* bounds, const CMenuCell& cell) {
  bounds->left = std::min<LONG>(bounds->left, cell.left);
  bounds->top = std::min<LONG>(bounds->top, cell.top);
  bounds->right = std::max<LONG>(bounds->right, cell.left + cell.width);
  bounds->bottom = std::max<LONG>(bounds->bottom, cell.top + cell.height);
}

}  // namespace

// The range is inclusive; when lowest is above highest nothing matches and the result stays
// kNoBounds.
void CMenuButtonPanel::GetBoundsOfIdRange(int lowest, int highest, RECT* out) const {
  *out = kNoBounds;
  for (const CMenuCell& cell : cells) {
    if (cell.id >= lowest && cell.id <= highest) Extend(out, cell);
  }
}

void CMenuButtonPanel::GetBounds(RECT* out) const {
  *out = kNoBounds;
  for (const CMenuCell& cell : cells) Extend(out, cell);
}

// An unknown identifier is ignored, and only the first cell with the identifier changes.
void CMenuButtonPanel::SetCellEnabled(int id, bool enabled) {
  const int index = IndexOfId(id);
  if (index >= 0) cells[std::size_t(index)].enabled = enabled ? 1 : 0;
}

void CMenuButtonPanel::SetCellVisible(int id, bool visible) {
  const int index = IndexOfId(id);
  if (index >= 0) cells[std::size_t(index)].visible = visible ? 1 : 0;
}
