// The handheld's touch targets that are not windows: a list of cells that an owner paints into its own window and
// hit-tests itself (table buttons, number-pad keys, command bars, the order dialog's menu grid).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/Gdi.h"

struct CMenuItem;
struct CModifier;

// What a cell shows. Kinds 1 to 7 are set by the order menu panel.
enum MenuCellKind : int32_t {
  kCellPlain = 0,          // looks as its style says
  kCellFolder = 1,         // a menu folder (CMenuItem)
  kCellDish = 2,           // a dish (CMenuItem)
  kCellModifier = 3,       // a modifier of a dish's group (CModifier)
  kCellSchemeGroup = 5,    // a group of a dish's scheme, with its limits and the count chosen (CModifier)
  kCellSubModifier = 6,    // a modifier of a modifier's own group (CModifier)
  kCellLineGroup = 7,      // a group of the current line's modifier scheme, with limits and count (CModifier)
};

// How a cell is painted; any other style paints a plain cell as a framed text button.
enum MenuCellStyle : int32_t {
  kStyleBitmap = 2,     // enabled / disabled picture
  kStyleTable = 4,      // a table of the working list with its order's state
  kStyleSmallMenu = 6,  // a quick-bar button: picture or up to three lines of name
  kStyleMenu = 7,       // a menu grid button
};

struct CMenuCell {
  int32_t kind = kCellPlain;
  int32_t style = 0;
  int32_t id = 0;  // the owner's command or control number
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Bitmap buttons: enabled and disabled picture. Table buttons: empty slot, state 1, state 2.
  uint32_t bitmaps[3] = {};
  int32_t tableSlot = 0;  // table buttons: the order's index in the session's working table list
  char16_t text[81] = {};  // framed text buttons
  uint8_t visible = 0;
  uint8_t enabled = 0;
  // The menu record (kinds 1, 2) or modifier record (kinds 3, 5, 6, 7) shown; owned by the menu model.
  void* item = nullptr;
  // Groups (kinds 5, 7): the scheme's minimum and maximum for the group and the modifiers chosen of it. Kept with
  // the cell rather than in the shared modifier record, so that one grid's fill never changes what another shows.
  uint8_t minimum = 0;
  uint8_t maximum = 0;
  uint8_t chosen = 0;

  gui::RECT Rect() const { return gui::RECT{left, top, left + width, top + height}; }
  bool Holds(int x, int y) const { return x >= left && x <= left + width && y >= top && y <= top + height; }
  CMenuItem* MenuItem() const;
  CModifier* Modifier() const;
  // Back to an empty, hidden cell of kind 0 (position, size and style kept).
  void Clear();
};

class CMenuButtonPanel {
 public:
  CMenuButtonPanel() = default;
  virtual ~CMenuButtonPanel();
  CMenuButtonPanel(const CMenuButtonPanel&) = delete;
  CMenuButtonPanel& operator=(const CMenuButtonPanel&) = delete;

  void AddCell(const CMenuCell& cell) { cells.push_back(cell); }
  void RemoveAllCells() { cells.clear(); }
  int CellCount() const { return int(cells.size()); }

  // Paints every cell in vector order into the owner's context.
  void Paint(gui::HDC hdc) const;

  // The first visible, enabled cell whose rectangle holds the point (edges included), or -1.
  int HitTest(int x, int y) const;
  int HitTestId(int x, int y) const;  // its identifier, or 0
  int IndexOfId(int id) const;        // first cell with the identifier, or -1
  // Union of the cells whose identifier is in [lowest, highest], starting from left and top 2000, right and
  // bottom 0 (so a range without cells gives that rectangle).
  void GetBoundsOfIdRange(int lowest, int highest, gui::RECT* out) const;
  void GetBounds(gui::RECT* out) const;  // over all cells, visible or not
  void SetCellEnabled(int id, bool enabled);
  void SetCellVisible(int id, bool visible);

  std::vector<CMenuCell> cells;
};
