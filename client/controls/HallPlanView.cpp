// The hall plan view of the main screen.
#include "client/controls/HallPlanView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/controls/ControlHelpers.h"
#include "client/controls/ControlSettings.h"
#include "client/controls/Layout.h"
#include "client/controls/MenuCellPainter.h"
#include "client/controls/Palette.h"
#include "client/controls/TextMeasure.h"
#include "client/core/ClientSettings.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"

using namespace gui;

namespace {

constexpr WORD kBitmapFileType = 19778;  // "BM"
constexpr std::size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr std::size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr std::size_t kColourTableOffset = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr LONG kLargestSide = 16384;
constexpr int kBoxMargin = 5;
constexpr int kTightMargin = 2;  // a label's text keeps clear of its box's frame by this much at the least
constexpr std::uint32_t kZoomStep = 50;    // thousandths per zoom step
constexpr std::uint32_t kZoomInLimit = 1000;  // zooming in stops once the scale is above 1:1

const CHallPlans* SessionPlans() { return g_pSession ? g_pSession->m_pHallPlans.get() : nullptr; }
const CTableList* SessionTables() { return g_pSession ? g_pSession->m_pTables.get() : nullptr; }

// The base scale in thousandths. The settings reader keeps it within (0, 1]; a value set since that still falls
// outside (or rounds to nothing) gets the layout's default, so that the plan always has a size.
std::uint32_t BaseScale() {
  double scale = PlanSettings().scale;
  if (!(scale > 0.0 && scale <= 1.0) || scale * 1000 < kZoomStep) scale = ByLayout(kPlanScale, kPlanNRScale);
  return std::uint32_t(scale * 1000);
}

bool SupportedFormat(const BITMAPINFOHEADER& h) {
  switch (h.biCompression) {
    case BI_RGB:
      return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 ||
             h.biBitCount == 24 || h.biBitCount == 32;
    case BI_RLE8:
      return h.biBitCount == 8 && h.biHeight > 0;
    case BI_RLE4:
      return h.biBitCount == 4 && h.biHeight > 0;
    case BI_BITFIELDS:
      return h.biBitCount == 16 || h.biBitCount == 32;
    default:
      return false;
  }
}

// Entries of the colour table: the used-colours count, or the full table of a depth of 8 bits or less; the three
// channel masks of a bit-field picture. Pictures of more than 8 bits carry no table the view needs.
std::uint64_t ColourEntries(const BITMAPINFOHEADER& h) {
  if (h.biCompression == BI_BITFIELDS) return 3;
  if (h.biBitCount > 8) return 0;
  return h.biClrUsed ? h.biClrUsed : (std::uint64_t(1) << h.biBitCount);
}

std::uint64_t ImageBytes(const BITMAPINFOHEADER& h) {
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) return h.biSizeImage;
  const std::uint64_t stride = (std::uint64_t(h.biBitCount) * std::uint64_t(h.biWidth) + 31) / 32 * 4;
  return stride * std::uint64_t(std::abs(std::int64_t(h.biHeight)));
}

LOGFONT CurrentFont(HDC hdc) {
  LOGFONT lf;
  GetObject(GetCurrentObject(hdc, OBJ_FONT), sizeof(lf), &lf);
  return lf;
}

}  // namespace

bool CopyPlanPicture(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& block,
                     std::size_t& bitsOffset) {
  const std::uint64_t size = file.size();
  if (size < kColourTableOffset) return false;
  BITMAPFILEHEADER fileHeader;
  std::memcpy(&fileHeader, file.data(), kFileHeaderSize);
  BITMAPINFOHEADER info;
  std::memcpy(&info, file.data() + kFileHeaderSize, kInfoHeaderSize);
  if (fileHeader.bfType != kBitmapFileType) return false;
  // The 12-byte core header and headers that do not fit the data are not pictures this view can show.
  if (info.biSize < kInfoHeaderSize || kFileHeaderSize + std::uint64_t(info.biSize) > size) return false;
  if (info.biWidth <= 0 || info.biWidth > kLargestSide || info.biHeight == 0 ||
      std::abs(std::int64_t(info.biHeight)) > kLargestSide || info.biPlanes != 1 || !SupportedFormat(info)) {
    return false;
  }
  const std::uint64_t colours = ColourEntries(info);
  if (info.biBitCount <= 8 && colours > (std::uint64_t(1) << info.biBitCount)) return false;
  const std::uint64_t tableOffset =
      info.biCompression == BI_BITFIELDS ? kColourTableOffset : kFileHeaderSize + info.biSize;
  const std::uint64_t image = ImageBytes(info);
  if (image == 0 || tableOffset + colours * 4 > size) return false;
  if (fileHeader.bfOffBits < kColourTableOffset || std::uint64_t(fileHeader.bfOffBits) + image > size) return false;
  // The window system's own reader has the last word: what it cannot decode is refused here too.
  DecodedBitmap decoded;
  if (!DecodeBmp(file.data(), file.size(), &decoded)) return false;

  info.biSize = kInfoHeaderSize;
  if (info.biBitCount <= 8) info.biClrUsed = DWORD(colours);
  info.biSizeImage = DWORD(image);
  bitsOffset = kInfoHeaderSize + std::size_t(colours) * 4;
  block.assign(bitsOffset + std::size_t(image), 0);
  std::memcpy(block.data(), &info, kInfoHeaderSize);
  std::memcpy(block.data() + kInfoHeaderSize, file.data() + tableOffset, std::size_t(colours) * 4);
  std::memcpy(block.data() + bitsOffset, file.data() + fileHeader.bfOffBits, std::size_t(image));
  return true;
}

const CPlanTablePos* FindTableNear(const CHallPlan& plan, int x, int y, int halfWidth, int halfHeight) {
  for (const CPlanTablePos& pos : plan.positions) {
    if (std::abs(pos.left - x) <= halfWidth && std::abs(pos.top - y) <= halfHeight) return &pos;
  }
  return nullptr;
}

CTableOrder* FindTableOrder(const CTableList& tables, const tablename::TTableNames& names, std::u16string_view code) {
  const std::vector<CTableOrderRef> orders = OrdersOfTable(tables, names, code);
  return orders.empty() ? nullptr : tables.At(orders.front().slot);
}

CHallPlanView::CHallPlanView(HWND owner, UINT commandId, int left, int top, int width, int height)
    : owner_(owner), commandId_(commandId), left_(left), top_(top), width_(width), height_(height) {
  // Set before any picture is loaded, so that a plan without a picture still places its tables.
  ResetZoom();
}

void CHallPlanView::ResetZoom() {
  scale_ = BaseScale();
  textStep_ = 0.35;
  tableTextHeight_ = PlanSettings().tableFontHeight;
}

const CHallPlan* CHallPlanView::CurrentPlan() const {
  const CHallPlans* plans = SessionPlans();
  if (!plans || planIndex_ < 0 || planIndex_ >= int(plans->size())) return nullptr;
  return &(*plans)[std::size_t(planIndex_)];
}

void CHallPlanView::LoadPlanBitmap() {
  if (!picture_.empty()) return;
  const CHallPlan* plan = CurrentPlan();
  if (!plan || plan->picture.empty()) return;
  if (!CopyPlanPicture(plan->picture, picture_, bitsOffset_)) return;
  scrollX_ = 0;
  scrollY_ = 0;
  bitmapWidth_ = Info()->bmiHeader.biWidth;
  bitmapHeight_ = std::abs(Info()->bmiHeader.biHeight);
  topDown_ = Info()->bmiHeader.biHeight < 0;
  ResetZoom();
}

void CHallPlanView::Invalidate() {
  const RECT area = Area();
  InvalidateRect(owner_, &area, 0);
}

void CHallPlanView::ZoomIn() {
  if (scale_ > kZoomInLimit) return;
  scale_ += kZoomStep;
  // A negative height (a character height of the settings) grows by its size as well.
  tableTextHeight_ += tableTextHeight_ < 0 ? -textStep_ : textStep_;
  Invalidate();
}

// Zooming out stops at the base scale; a scale of one step or less is never stepped below (it would wrap).
void CHallPlanView::ZoomOut() {
  if (scale_ <= BaseScale() || scale_ <= kZoomStep) return;
  scale_ -= kZoomStep;
  tableTextHeight_ -= tableTextHeight_ < 0 ? -textStep_ : textStep_;
  Invalidate();
}

void CHallPlanView::Scroll(int direction) {
  if (!picture_.empty()) {
    const auto fits = [this](int extent, int scrolled, int view) {
      return std::int64_t(extent - scrolled) * scale_ / 1000 <= view;
    };
    switch (direction) {
      case 0:
        if (!fits(bitmapHeight_, scrollY_, height_)) scrollY_ += scrollStepY_;
        break;
      case 1:
        if (scrollY_ >= 1) scrollY_ -= scrollStepY_;
        break;
      case 2:
        if (!fits(bitmapWidth_, scrollX_, width_)) scrollX_ += scrollStepX_;
        break;
      case 3:
        if (scrollX_ >= 1) scrollX_ -= scrollStepX_;
        break;
      default:
        break;
    }
  }
  Invalidate();
}

void CHallPlanView::NextPlan() {
  const CHallPlans* plans = SessionPlans();
  const int count = plans ? GetPlanCount(*plans) : 0;
  planIndex_ = count > 0 ? (planIndex_ + 1) % count : 0;
  highlight_ = nullptr;
  picture_.clear();
  LoadPlanBitmap();
  Invalidate();
}

POINT CHallPlanView::ScreenPoint(const CPlanTablePos& position) const {
  const double s = ScaleFactor();
  return POINT{LONG((position.left - scrollX_) * s + left_), LONG((position.top - scrollY_) * s + top_)};
}

void CHallPlanView::Paint(HDC hdc) {
  const RECT area = Area();
  FillRect(hdc, &area, static_cast<HBRUSH>(GetCurrentObject(hdc, OBJ_BRUSH)));
  if (!picture_.empty()) PaintPicture(hdc);
  scrollStepX_ = 100;
  scrollStepY_ = 100;
  const CHallPlan* plan = CurrentPlan();
  if (!plan) return;
  const LOGFONT baseFont = CurrentFont(hdc);
  const int band = LabelBand(hdc);
  const tablename::TTableNames names = PlanTableNames(*SessionPlans());
  for (const CPlanTablePos& position : plan->positions) {
    if (&position != highlight_) PaintTable(hdc, position, names, baseFont, band, LabelRoom(*plan, position, band));
  }
}

// The height of a label of two lines at the tables' font: tables closer than this one above the other share a row.
int CHallPlanView::LabelBand(HDC hdc) const {
  CDcTextMeasure measure(hdc);
  measure.SelectFont(int(tableTextHeight_), PlanSettings().tableFontWeight);
  return 2 * int(measure.Measure(u"Ag").cy) + 2 * kBoxMargin;
}

// How wide a table's label may be: up to halfway to the nearest table of its row on either side, so that no label
// covers another; a table alone in its row may take the view's width.
int CHallPlanView::LabelRoom(const CHallPlan& plan, const CPlanTablePos& position, int band) const {
  const POINT centre = ScreenPoint(position);
  int distance = width_;
  for (const CPlanTablePos& other : plan.positions) {
    if (&other == &position) continue;
    const POINT at = ScreenPoint(other);
    if (std::abs(at.y - centre.y) < band) distance = std::min<int>(distance, std::abs(at.x - centre.x));
  }
  return 2 * std::max(1, distance / 2 - 1);
}

// The part of the picture the view shows, stretched to the view; where the picture ends before the view does, the
// rest keeps the fill.
void CHallPlanView::PaintPicture(HDC hdc) const {
  const double s = ScaleFactor();
  const int sourceWidth = int(width_ / s);
  const int sourceHeight = int(height_ / s);
  const int shownWidth = std::min(sourceWidth, bitmapWidth_ - scrollX_);
  const int shownHeight = std::min(sourceHeight, bitmapHeight_ - scrollY_);
  if (shownWidth <= 0 || shownHeight <= 0) return;
  const int destWidth = shownWidth == sourceWidth ? width_ : int(shownWidth * s);
  const int destHeight = shownHeight == sourceHeight ? height_ : int(shownHeight * s);
  // Rows of a bottom-up picture are counted from its last row.
  const int sourceY = topDown_ ? scrollY_ : (bitmapHeight_ - scrollY_) - shownHeight;
  StretchDIBits(hdc, left_, top_, destWidth, destHeight, scrollX_, sourceY, shownWidth, shownHeight,
                picture_.data() + bitsOffset_, Info(), DIB_RGB_COLORS, SRCCOPY);
}

// The box on a table's place, as large as its text and a margin. A text wider than the room its neighbours leave
// takes a smaller font, then two lines, and its box never reaches past that room.
void CHallPlanView::PaintTable(HDC hdc, const CPlanTablePos& position, const tablename::TTableNames& names,
                               const LOGFONT& baseFont, int band, int room) const {
  const CTableList* tables = SessionTables();
  const CTableOrder* order = tables ? FindTableOrder(*tables, names, position.code) : nullptr;
  const bool busy = order && order->state == 2;
  const bool odd = order && order->state != 1 && order->state != 2;
  const std::u16string_view text(order ? position.text : position.name);
  COLORREF textColour = busy ? palette::kTableBusyText : palette::kTableText;
  if (order && !odd && order->preCheck) textColour = palette::kTablePrecheckText;

  const int weight = PlanSettings().tableFontWeight;
  LOGFONT lf = baseFont;
  lf.lfHeight = LONG(tableTextHeight_);
  lf.lfWeight = weight;
  lf.lfItalic = odd ? 1 : 0;
  lf.lfUnderline = odd ? 1 : 0;
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  HPEN pen = CreatePen(PS_SOLID, 1, palette::kTableFrame);
  HBRUSH brush = CreateSolidBrush(busy ? palette::kTableBusyBox : palette::kTableBox);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  {
    // Fonts made from the one selected: italic and underline stay.
    CDcTextMeasure measure(hdc);
    const int fontHeight = int(tableTextHeight_);
    const CTextFit fit = FitLabel(measure, room - 2 * kTightMargin, band - 2 * kTightMargin, fontHeight,
                                  std::min(std::abs(fontHeight), SmallestLabelFont()), weight, text);
    measure.SelectFont(fit.height, weight);
    const SIZE upper = measure.Measure(fit.upper);
    const SIZE lower = fit.twoLines ? measure.Measure(fit.lower) : SIZE{0, 0};
    const double halfWidth = std::min(std::max(upper.cx, lower.cx) / 2.0 + kBoxMargin, room / 2.0);
    const double halfHeight = std::min((fit.twoLines ? 2 : 1) * upper.cy / 2.0 + kBoxMargin, band / 2.0);
    const POINT centre = ScreenPoint(position);
    const RECT box{LONG(centre.x - halfWidth), LONG(centre.y - halfHeight), LONG(centre.x + halfWidth),
                   LONG(centre.y + halfHeight)};
    Rectangle(hdc, box.left, box.top, box.right, box.bottom);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, textColour);
    const RECT inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    if (!fit.twoLines) {
      DrawLineInArea(hdc, fit.upper, inside);
    } else {
      const LONG middle = LONG(centre.y);
      DrawLineInArea(hdc, fit.upper, RECT{inside.left, middle - upper.cy, inside.right, middle});
      DrawLineInArea(hdc, fit.lower, RECT{inside.left, middle, inside.right, middle + upper.cy});
    }
  }
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldFont);
  DeleteObject(brush);
  DeleteObject(pen);
  DeleteObject(font);
}

const CPlanTablePos* CHallPlanView::TableAtPoint(std::u16string& name, int x, int y) const {
  name.clear();
  const CHallPlan* plan = CurrentPlan();
  if (!plan) return nullptr;
  const double s = ScaleFactor();
  const int bx = int((int(scrollX_ * s) - left_ + x) / s);
  const int by = int((int(scrollY_ * s) - top_ + y) / s);
  const PlanViewSettings settings = PlanSettings();
  const CPlanTablePos* hit = FindTableNear(*plan, bx, by, settings.tapWidth / 2, settings.tapHeight / 2);
  if (hit) name = hit->name;
  return hit;
}

int CHallPlanView::TablePopupPos(std::u16string_view tableName, int& x, int& y) const {
  const CHallPlan* plan = CurrentPlan();
  if (!plan) return 0;
  // The name of an order of the table, a further one's ("5.2") included, or the table's code.
  const std::u16string code = TableOfOrderName(PlanTableNames(*SessionPlans()), tableName);
  const CPlanTablePos* position = code.empty() ? nullptr : plan->FindTablePos(code);
  if (!position) return 0;
  const double s = ScaleFactor();
  x = std::max(0, int((position->left - scrollX_) * s + left_ - ByLayout(50, 25)));
  y = std::max(top_, int((position->top - scrollY_) * s + top_ - 10));
  return 1;
}

void CHallPlanView::PlansReplaced() {
  const CHallPlans* plans = SessionPlans();
  if (!plans || planIndex_ >= GetPlanCount(*plans)) planIndex_ = 0;
  highlight_ = nullptr;
  picture_.clear();
  LoadPlanBitmap();
  Invalidate();
}

void CHallPlanView::SetHighlight(const CPlanTablePos* position) {
  highlight_ = position;
  Invalidate();
}

void CHallPlanView::ClearHighlight() {
  highlight_ = nullptr;
  Invalidate();
}
