// Text fitting for menu buttons: break search, the shrinking step and the small button's lines.
#include "client/controls/TextMeasure.h"

#include <algorithm>
#include <cstdlib>

using namespace gui;

CDcTextMeasure::CDcTextMeasure(HDC hdc) : hdc_(hdc) {
  GetObject(GetCurrentObject(hdc, OBJ_FONT), sizeof(base_), &base_);
}

CDcTextMeasure::~CDcTextMeasure() {
  if (!font_) return;
  SelectObject(hdc_, original_);
  DeleteObject(font_);
}

void CDcTextMeasure::SelectFont(int height, int weight) {
  if (font_ && height == height_ && weight == weight_) return;
  LOGFONT lf = base_;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  HFONT made = CreateFontIndirect(&lf);
  HGDIOBJ previous = SelectObject(hdc_, made);
  if (font_) {
    DeleteObject(font_);
  } else {
    original_ = previous;
  }
  font_ = made;
  height_ = height;
  weight_ = weight;
}

SIZE CDcTextMeasure::Measure(std::u16string_view text) {
  SIZE size;
  GetTextExtentPoint32(hdc_, text.data(), int(text.size()), &size);
  return size;
}

CFixedAdvanceMeasure::CFixedAdvanceMeasure(int numerator, int denominator)
    : numerator_(numerator), denominator_(std::max(denominator, 1)) {}

void CFixedAdvanceMeasure::SelectFont(int height, int) { height_ = height; }

// A negative height is a character height: as tall as its size.
int CFixedAdvanceMeasure::Advance() const { return std::abs(height_) * numerator_ / denominator_; }

SIZE CFixedAdvanceMeasure::Measure(std::u16string_view text) {
  return SIZE{LONG(Advance() * int(text.size())), LONG(std::abs(height_))};
}

namespace {

std::size_t FirstBreakCharacter(std::u16string_view text) {
  for (char16_t mark : {u' ', u'.', u'-'}) {
    std::size_t at = text.find(mark);
    if (at != std::u16string_view::npos) return at;
  }
  return std::u16string_view::npos;
}

// A font never shrinks below this, whatever the smallest height of the settings says.
constexpr int kSmallestFontHeight = 1;

int ShrunkHeight(int height) { return height * 9 / 10; }

bool Fits(CTextMeasure& measure, std::u16string_view text, int width) { return measure.Measure(text).cx <= width; }

// A font height of the settings may be negative: a character height, which the window system takes as well. The
// rules fit by the height's size and select fonts with its sign, so such a height shrinks as its positive twin does.
class CSignedHeights : public CTextMeasure {
 public:
  CSignedHeights(CTextMeasure& measure, int height) : measure_(measure), sign_(height < 0 ? -1 : 1) {}
  void SelectFont(int height, int weight) override { measure_.SelectFont(sign_ * height, weight); }
  gui::SIZE Measure(std::u16string_view text) override { return measure_.Measure(text); }
  // The size of a height (a smallest height of the settings is read by its size too).
  static int Size(int height) { return height < 0 ? -height : height; }
  // The fit's height with the sign of the height asked for.
  CTextFit Signed(CTextFit fit) const {
    fit.height *= sign_;
    return fit;
  }
  int sign() const { return sign_; }

 private:
  CTextMeasure& measure_;
  int sign_;
};

}  // namespace

int FindBreakPoint(std::u16string_view text, int limit) {
  std::size_t at = FirstBreakCharacter(text);
  if (at == std::u16string_view::npos) return -1;
  int point = int(at) + 1;
  if (limit == 0) return point;
  if (point > limit) return -1;
  if (point >= limit - 1) return point;
  int further = FindBreakPoint(text.substr(std::size_t(point)), limit - point);
  return further >= 0 ? point + further : point;
}

namespace {

// The rules below take heights by their size; the public functions at the end give them the sign of the height asked
// for.
CTextFit ShrinkingFit(CTextMeasure& measure, int areaWidth, int areaHeight, int height, int smallest, int weight,
                      std::u16string_view text) {
  const int floor = std::max(smallest, kSmallestFontHeight);
  for (int h = height;; h = ShrunkHeight(h)) {
    measure.SelectFont(h, weight);
    const SIZE whole = measure.Measure(text);
    const CTextFit oneLine{h, false, text, {}};
    if (whole.cx <= areaWidth || areaHeight < 2 * whole.cy) return oneLine;
    const bool canShrink = h > floor;
    // Average advance from the whole text; a font so small that it rounds to 0 counts as 1.
    const int average = std::max(1, int(whole.cx) / std::max<int>(1, int(text.size())));
    const int point = FindBreakPoint(text, areaWidth / average);
    if (point < 0) {
      if (canShrink) continue;
      return oneLine;
    }
    const CTextFit twoLines{h, true, text.substr(0, std::size_t(point)), text.substr(std::size_t(point))};
    const bool bothFit = Fits(measure, twoLines.upper, areaWidth) && Fits(measure, twoLines.lower, areaWidth);
    if (bothFit || !canShrink) return twoLines;
  }
}

}  // namespace

std::vector<std::u16string_view> SplitSmallButtonText(CTextMeasure& measure, int areaWidth, int areaHeight,
                                                      std::u16string_view text) {
  const SIZE whole = measure.Measure(text);
  if (whole.cx <= areaWidth || areaHeight < 2 * whole.cy) return {text};
  const int first = FindBreakPoint(text, 0);
  if (first < 0) return {text};
  const std::u16string_view upper = text.substr(0, std::size_t(first));
  const std::u16string_view rest = text.substr(std::size_t(first));
  if (!Fits(measure, rest, areaWidth) && areaHeight >= 3 * whole.cy && rest.size() > 1) {
    const int second = FindBreakPoint(rest.substr(1), 0);
    if (second >= 0) {
      const std::size_t split = std::size_t(second) + 1;
      return {upper, rest.substr(0, split), rest.substr(split)};
    }
  }
  return {upper, rest};
}

namespace {

// Every break point of a text (after each blank, or full stop, or hyphen, by the break search's kind), in order.
std::vector<int> BreakPoints(std::u16string_view text) {
  std::vector<int> points;
  for (int point = FindBreakPoint(text, 0), base = 0; point > 0 && base + point < int(text.size());
       point = FindBreakPoint(text.substr(std::size_t(base)), 0)) {
    base += point;
    points.push_back(base);
  }
  return points;
}

std::u16string_view TrimRight(std::u16string_view text) {
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// The text on one line at the first height from `height` down to the smallest at which it fits; 0 when none does.
int OneLineHeight(CTextMeasure& measure, int width, int height, int smallest, int weight, std::u16string_view text) {
  const int floor = std::max(smallest, kSmallestFontHeight);
  for (int h = std::max(height, floor);; h = std::max(floor, ShrunkHeight(h))) {
    measure.SelectFont(h, weight);
    if (Fits(measure, text, width)) return h;
    if (h <= floor) return 0;
  }
}

CTextFit TwoBandsFit(CTextMeasure& measure, int upperWidth, int lowerWidth, int height, int smallest, int weight,
                     std::u16string_view text) {
  const int floor = std::max(smallest, kSmallestFontHeight);
  const std::vector<int> points = BreakPoints(text);
  for (int h = std::max(height, floor);; h = std::max(floor, ShrunkHeight(h))) {
    measure.SelectFont(h, weight);
    if (Fits(measure, text, upperWidth)) return CTextFit{h, false, text, {}};
    for (auto p = points.rbegin(); p != points.rend(); ++p) {
      const std::u16string_view upper = TrimRight(text.substr(0, std::size_t(*p)));
      const std::u16string_view lower = text.substr(std::size_t(*p));
      if (Fits(measure, upper, upperWidth) && Fits(measure, lower, lowerWidth)) return CTextFit{h, true, upper, lower};
    }
    if (h > floor) continue;
    if (points.empty()) return CTextFit{h, false, text, {}};
    int chosen = points.front();
    for (int p : points) {
      if (Fits(measure, TrimRight(text.substr(0, std::size_t(p))), upperWidth)) chosen = p;
    }
    return CTextFit{h, true, TrimRight(text.substr(0, std::size_t(chosen))), text.substr(std::size_t(chosen))};
  }
}

// A label's font may shrink by a fifth at most before the label takes more room: a smaller one reads worse.
int SlightlySmaller(int height, int smallest) { return std::max(smallest, height * 4 / 5); }

// Two lines of the shrinking step over an area, starting at the first font of which two lines fit its height.
CTextFit FitTwoLines(CTextMeasure& measure, int width, int height, int fontHeight, int smallest, int weight,
                     std::u16string_view text) {
  int start = std::max(fontHeight, 1);
  for (measure.SelectFont(start, weight); start > smallest && 2 * measure.Measure(text).cy > height;
       measure.SelectFont(start, weight)) {
    start = std::max(smallest, ShrunkHeight(start));
  }
  return ShrinkingFit(measure, width, height, start, smallest, weight, text);
}


CTableLabelFit TableLabelFit(CTextMeasure& measure, const RECT& plate, const RECT& wide, int height, int smallest,
                             int weight, std::u16string_view text) {
  if (const int h = OneLineHeight(measure, plate.Width(), height, SlightlySmaller(height, smallest), weight, text)) {
    return {plate, CTextFit{h, false, text, {}}};
  }
  if (const int h = OneLineHeight(measure, wide.Width(), height, smallest, weight, text)) {
    return {wide, CTextFit{h, false, text, {}}};
  }
  RECT twoLines = wide;
  twoLines.bottom = wide.top + 2 * wide.Height();
  return {twoLines, FitTwoLines(measure, twoLines.Width(), twoLines.Height(), height, smallest, weight, text)};
}

CTextFit LabelFit(CTextMeasure& measure, int width, int height, int fontHeight, int smallest, int weight,
                  std::u16string_view text) {
  if (const int h = OneLineHeight(measure, width, fontHeight, SlightlySmaller(fontHeight, smallest), weight, text)) {
    return CTextFit{h, false, text, {}};
  }
  return FitTwoLines(measure, width, height, fontHeight, smallest, weight, text);
}

std::vector<std::u16string_view> SmallButtonTextFit(CTextMeasure& measure, int areaWidth, int areaHeight, int& height,
                                                    int smallest, std::u16string_view text) {
  measure.SelectFont(height, FW_NORMAL);
  const std::vector<std::u16string_view> lines = SplitSmallButtonText(measure, areaWidth, areaHeight, text);
  if (std::none_of(lines.begin(), lines.end(),
                   [&](std::u16string_view line) { return !Fits(measure, line, areaWidth); })) {
    return lines;
  }
  const CTextFit fit = LabelFit(measure, areaWidth, areaHeight, height, smallest, FW_NORMAL, text);
  height = fit.height;
  measure.SelectFont(height, FW_NORMAL);
  if (!fit.twoLines) return {fit.upper};
  return {fit.upper, fit.lower};
}

}  // namespace

CTextFit FitShrinkingText(CTextMeasure& measure, int areaWidth, int areaHeight, int height, int smallest, int weight,
                          std::u16string_view text) {
  CSignedHeights heights(measure, height);
  return heights.Signed(ShrinkingFit(heights, areaWidth, areaHeight, CSignedHeights::Size(height),
                                     CSignedHeights::Size(smallest), weight, text));
}

CTextFit FitTwoBands(CTextMeasure& measure, int upperWidth, int lowerWidth, int height, int smallest, int weight,
                     std::u16string_view text) {
  CSignedHeights heights(measure, height);
  return heights.Signed(TwoBandsFit(heights, upperWidth, lowerWidth, CSignedHeights::Size(height),
                                    CSignedHeights::Size(smallest), weight, text));
}

CTableLabelFit FitTableLabel(CTextMeasure& measure, const RECT& plate, const RECT& wide, int height, int smallest,
                             int weight, std::u16string_view text) {
  CSignedHeights heights(measure, height);
  CTableLabelFit label = TableLabelFit(heights, plate, wide, CSignedHeights::Size(height),
                                       CSignedHeights::Size(smallest), weight, text);
  label.fit = heights.Signed(label.fit);
  return label;
}

CTextFit FitLabel(CTextMeasure& measure, int width, int height, int fontHeight, int smallest, int weight,
                  std::u16string_view text) {
  CSignedHeights heights(measure, fontHeight);
  return heights.Signed(LabelFit(heights, width, height, CSignedHeights::Size(fontHeight),
                                 CSignedHeights::Size(smallest), weight, text));
}

std::vector<std::u16string_view> FitSmallButtonText(CTextMeasure& measure, int areaWidth, int areaHeight, int& height,
                                                    int smallest, std::u16string_view text) {
  CSignedHeights heights(measure, height);
  int size = CSignedHeights::Size(height);
  std::vector<std::u16string_view> lines =
      SmallButtonTextFit(heights, areaWidth, areaHeight, size, CSignedHeights::Size(smallest), text);
  height = heights.sign() * size;
  return lines;
}

int FitOneLine(CTextMeasure& measure, int width, int height, int smallest, int weight, std::u16string_view text) {
  CSignedHeights heights(measure, height);
  return heights.sign() *
         OneLineHeight(heights, width, CSignedHeights::Size(height), CSignedHeights::Size(smallest), weight, text);
}
