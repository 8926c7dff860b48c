// The battery indicator.
#include "client/controls/BatteryButton.h"

#include <algorithm>

#include "client/controls/BatterySource.h"
#include "client/controls/ControlHelpers.h"
#include "client/controls/ControlSettings.h"
#include "client/controls/Palette.h"

using namespace gui;

namespace {

constexpr DWORD kBatteryStyle = 0x5000000B;  // child, visible, owner-drawn

COLORREF LevelColour(int percent, int lowPercent) {
  // With lowPercent 20: a charge of 60 takes the high colour, 30 the middle colour, and 20 or less
  // the low colour.
  if (percent >= 50) return palette::kBatteryHigh;
  if (percent > lowPercent) return palette::kBatteryMiddle;
  return palette::kBatteryLow;
}

// The bar is anchored at the inner right edge and grows leftwards with the charge.
RECT LevelRect(const RECT& item, int percent) {
  const int right = item.right - 1;
  // For an item from 0 to 101: right is 100, the inside is 99 wide, and 50 percent gives left =
  // int(100 - 49.5) = 50. A charge of 0 gives an empty bar (left equals right), and 100 gives the
  // full inside.
  const int left = int(double(right) - percent * 0.01 * double(right - (item.left + 1)));
  return RECT{left, item.top + 1, right, item.bottom - 1};
}

// Without a reading the frame is filled grey with a question mark, never shown as a charge.
void DrawUnknown(HDC hdc, const RECT& item) {
  const RECT inside{item.left + 1, item.top + 1, item.right - 1, item.bottom - 1};
  FillSolid(hdc, inside, palette::kBatteryUnknown);
  // The font follows the inside height but is never less than 8 high.
  HFONT font = CreateControlFont(std::max<int>(8, inside.Height()), FW_BOLD);
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, palette::kBlack);
  RECT text = inside;
  DrawText(hdc, u"?", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The previous font goes back into the context before the new one is deleted.
  SelectObject(hdc, old);
  DeleteObject(font);
}

}  // namespace

CBatteryButton::CBatteryButton(HWND parent, UINT id, int left, int top, int width, int height) {
  CButtonWindow button;
  const RECT rect{left, top, left + width, top + height};
  // The CButtonWindow is only used to create the window; the handle is kept in hwnd.
  hwnd = button.Create(parent, &rect, u"", kBatteryStyle, 0, id);
}

void DrawBatteryLevel(HDC hdc, const RECT& item, int percent, int lowPercent) {
  Rectangle(hdc, item.left, item.top, item.right, item.bottom);
  // Any reading outside 0 to 100, such as kBatteryUnknown (255), draws the unknown face instead of
  // a bar.
  if (percent < 0 || percent > 100) {
    DrawUnknown(hdc, item);
    return;
  }
  const RECT level = LevelRect(item, percent);
  FillSolid(hdc, level, LevelColour(percent, lowPercent));
  // A line in the context's current pen marks the bar's left edge, where the charge ends.
  MoveToEx(hdc, level.left, item.top + 1, nullptr);
  LineTo(hdc, level.left, item.bottom - 1);
}

void CBatteryButton::DrawBattery(const DRAWITEMSTRUCT* dis) {
  // The indicator is drawn into an off-screen canvas, which copies its whole picture to the item's
  // rectangle when it is destroyed at the end of this method.
  CMemoryCanvas canvas(dis->hDC, dis->rcItem);
  DrawBatteryLevel(canvas.dc(), canvas.Local(), BatteryLifePercent(), LowBatteryPercent());
}
