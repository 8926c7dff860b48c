// How each kind of menu-panel cell looks: bitmap buttons, framed text buttons, table buttons with their order's
// state, quick-bar buttons, and menu grid buttons with a dish picture, a name that breaks and shrinks to fit, a
// folder mark and a modifier group's counters.
#pragma once

#include <functional>
#include <string_view>

#include "client/controls/MenuButtonPanel.h"
#include "platform/gui/Gdi.h"

class CTableList;
class CTableOrder;

// What the painters read besides the cell: the menu button settings of the layout in use, the dish pictures and
// the tables that table buttons show.
struct CMenuButtonLook {
  bool highRes = false;
  int pictureWidth = 24;    // ORDMBTN BW
  int pictureHeight = 24;   // ORDMBTN BH
  int align = 5;            // ORDMBTN BAL: 1 picture left and text right, 5 text only, 6 picture centred
  int textWidth = 56;       // ORDMBTN TXTW: the text area beside a picture
  int textHeight = 14;      // ORDMBTN TXTH: menu text and counters
  int textSmallest = 10;    // ORDMBTN TXTMH
  int textWeight = 400;     // ORDMBTN TXTFW
  int smallTextHeight = 12; // ORDMSBT TH
  // A dish picture by its number, owned by the source (null when there is none).
  std::function<gui::HBITMAP(int)> pictures;
  const CTableList* tables = nullptr;

  // The settings of the screen's layout, the application's image cache and the session's working tables.
  static CMenuButtonLook Current();
  // Margin of a menu button's text and picture: 5 in high resolution, 2 otherwise.
  int Margin() const { return highRes ? 5 : 2; }
};

class CMenuCellPainter {
 public:
  CMenuCellPainter(gui::HDC hdc, const CMenuButtonLook& look) : hdc_(hdc), look_(look) {}
  void Paint(const CMenuCell& cell) const;

 private:
  void PaintBitmapButton(const CMenuCell& cell) const;
  void PaintFramedTextButton(const CMenuCell& cell) const;
  void PaintTableButton(const CMenuCell& cell) const;
  void DrawTableName(const CTableOrder& order, const CMenuCell& cell) const;
  void PaintSmallMenuButton(const CMenuCell& cell) const;
  void PaintMenuButton(const CMenuCell& cell) const;

  gui::HDC hdc_;
  const CMenuButtonLook& look_;
};

// The text drawing the painters share. One line in an area: centred vertically, centred horizontally when it fits,
// otherwise from the left edge and cut at the right.
void DrawLineInArea(gui::HDC hdc, std::u16string_view text, const gui::RECT& area);
// The shrinking text step: a font of the context's face at the height and weight, the area filled with the
// background, the text on one line or two halves (FitShrinkingText).
void DrawShrinkingText(gui::HDC hdc, const gui::RECT& area, int height, int smallest, int weight,
                       std::u16string_view text, gui::COLORREF background, gui::COLORREF foreground);
