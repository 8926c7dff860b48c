// One hall plan drawn into an area of its owner's window: the hall's picture, zoomed and scrolled, and a box per
// table showing whether the waiter has an order there and in which state. It has no window of its own: the owner
// paints it and hands it the taps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/HallPlans.h"
#include "common/TableName.h"
#include "platform/gui/Gui.h"

class CTableList;
class CTableOrder;

class CHallPlanView {
 public:
  // Plans and the working table list come from the session.
  CHallPlanView(gui::HWND owner, gui::UINT commandId, int left, int top, int width, int height);
  virtual ~CHallPlanView() = default;

  // Copies the current plan's picture when none is held; a picture that is not a sound bitmap file is refused.
  void LoadPlanBitmap();
  void Paint(gui::HDC hdc);
  // Invalidates the view's area of the owner, without erasing.
  void Invalidate();
  void ZoomIn();
  void ZoomOut();
  // 0 down, 1 up, 2 right, 3 left.
  void Scroll(int direction);
  void NextPlan();
  // The table position under a point of the owner's client area, or null; name gets its table name (or empty).
  const CPlanTablePos* TableAtPoint(std::u16string& name, int x, int y) const;
  // Where the owner places its pop-up for a table, given by its code or the name of one of its orders (a further
  // order is placed at its table): 1 when the table is on the plan shown.
  int TablePopupPos(std::u16string_view tableName, int& x, int& y) const;
  // The session's plans were replaced: the view drops the old plan's picture and highlight and shows the plan at
  // its index again (the first when there are fewer plans now).
  void PlansReplaced();
  void SetHighlight(const CPlanTablePos* position);
  void ClearHighlight();

  bool HasPicture() const { return !picture_.empty(); }
  int planIndex() const { return planIndex_; }
  std::uint32_t scale() const { return scale_; }
  double tableTextHeight() const { return tableTextHeight_; }
  int scrollX() const { return scrollX_; }
  int scrollY() const { return scrollY_; }
  gui::UINT commandId() const { return commandId_; }
  gui::RECT Area() const { return gui::RECT{left_, top_, left_ + width_, top_ + height_}; }

 private:
  const CHallPlan* CurrentPlan() const;
  void ResetZoom();
  double ScaleFactor() const { return scale_ / 1000.0; }
  gui::POINT ScreenPoint(const CPlanTablePos& position) const;
  void PaintPicture(gui::HDC hdc) const;
  int LabelBand(gui::HDC hdc) const;
  int LabelRoom(const CHallPlan& plan, const CPlanTablePos& position, int band) const;
  void PaintTable(gui::HDC hdc, const CPlanTablePos& position, const tablename::TTableNames& names,
                  const gui::LOGFONT& baseFont, int band, int room) const;
  const gui::BITMAPINFO* Info() const { return reinterpret_cast<const gui::BITMAPINFO*>(picture_.data()); }

  gui::HWND owner_ = nullptr;
  gui::UINT commandId_ = 0;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> picture_;  // info header, colour table and bits; empty when none
  std::size_t bitsOffset_ = 0;
  int scrollX_ = 0;
  int scrollY_ = 0;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;  // rows; the picture may be stored top-down
  bool topDown_ = false;
  int planIndex_ = 0;
  const CPlanTablePos* highlight_ = nullptr;
  std::uint32_t scale_ = 1000;
  int scrollStepX_ = 100;
  int scrollStepY_ = 100;
  double textStep_ = 0.35;
  double tableTextHeight_ = 0;
};

// The first position within halfWidth and halfHeight of a point of the picture (ends included), or null.
const CPlanTablePos* FindTableNear(const CHallPlan& plan, int x, int y, int halfWidth, int halfHeight);
// The order of the table with that code: its first own order (named as the order server names the table's orders,
// or by its code), else its first further order ("5.1"), else null.
CTableOrder* FindTableOrder(const CTableList& tables, const tablename::TTableNames& names, std::u16string_view code);
// Checks a plan picture (a bitmap file image) against its own size and copies its header, colour table and bits
// into one block; false (block untouched) for anything this view cannot show.
bool CopyPlanPicture(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& block,
                     std::size_t& bitsOffset);
