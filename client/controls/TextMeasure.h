// Fitting a button's text into its cell: the rules that shrink and break a dish name, written against a small
// measuring seam so that they run on the device's fonts and, in tests, on a font whose every character is equally wide.
#pragma once

#include <string_view>
#include <vector>

#include "platform/gui/Gdi.h"

// What the fitting rules ask of a font: the size of a text on one line at a font height and weight.
class CTextMeasure {
 public:
  virtual ~CTextMeasure() = default;
  // Later measurements use this font.
  virtual void SelectFont(int height, int weight) = 0;
  virtual gui::SIZE Measure(std::u16string_view text) = 0;
};

// Measures with fonts made from a device context's current font, only height and weight changed (the menu painters
// name no face). The font last selected stays selected in the context, so the caller draws with what was measured;
// the context gets its own font back and the made font is deleted when the measure ends.
class CDcTextMeasure : public CTextMeasure {
 public:
  explicit CDcTextMeasure(gui::HDC hdc);
  ~CDcTextMeasure() override;
  CDcTextMeasure(const CDcTextMeasure&) = delete;
  CDcTextMeasure& operator=(const CDcTextMeasure&) = delete;

  void SelectFont(int height, int weight) override;
  gui::SIZE Measure(std::u16string_view text) override;

 private:
  gui::HDC hdc_;
  gui::LOGFONT base_;
  gui::HFONT font_ = nullptr;
  gui::HGDIOBJ original_ = nullptr;
  int height_ = 0;
  int weight_ = -1;
};

// A font for tests: every character is height x numerator / denominator pixels wide and a line is height pixels
// tall, so a test can say exactly where a text fits and breaks. A negative height (a character height) measures as
// its size.
class CFixedAdvanceMeasure : public CTextMeasure {
 public:
  explicit CFixedAdvanceMeasure(int numerator = 1, int denominator = 2);
  void SelectFont(int height, int weight) override;
  gui::SIZE Measure(std::u16string_view text) override;
  int Advance() const;
  int Height() const { return height_; }

 private:
  int numerator_;
  int denominator_;
  int height_ = 0;
};

// Where a break may go: after the first blank of the text, or without one after the first full stop, or without one
// after the first hyphen. With limit 0 that first point is the answer; otherwise the furthest such point whose text
// before it is at most limit characters, or -1 when even the first is further.
int FindBreakPoint(std::u16string_view text, int limit);

// A text as the shrinking step lays it out: the font height, and the upper and lower line (lower empty and
// twoLines false when the text stands on one line).
struct CTextFit {
  int height = 0;
  bool twoLines = false;
  std::u16string_view upper;
  std::u16string_view lower;
};

// Font heights: the rules below fit by a height's size and give back (and select) heights with the sign of the one
// asked for, since a negative height of the settings is a character height that the window system takes as well.
// The smallest height is read by its size too.

// The shrinking step of a menu button: the text at font height `height` on one line when it fits the width or the
// area is lower than two lines; otherwise broken in two at the furthest break within the characters that fit a
// line; while a part does not fit (or there is no break) and the height is above the smallest, the font shrinks to
// 0.9 of its height. It never shrinks below 1, so any settings value ends.
CTextFit FitShrinkingText(CTextMeasure& measure, int areaWidth, int areaHeight, int height, int smallest, int weight,
                          std::u16string_view text);

// The lines of a small menu button's name: one; two split at the first break when the name is wider than the area
// and two lines fit its height; three when the rest is still too wide, three lines fit, and it breaks again.
std::vector<std::u16string_view> SplitSmallButtonText(CTextMeasure& measure, int areaWidth, int areaHeight,
                                                      std::u16string_view text);

// A text over two bands of different widths, as a group cell's name between its counters: on one line in the
// upper band when it fits there, otherwise broken at a blank, full stop or hyphen so that the upper part fits the
// upper band and the rest the lower band; while no break does, the font shrinks to 0.9 of its height down to the
// smallest. At the smallest the furthest break whose upper part fits is taken (the rest cut at the right), or one
// line when there is no break at all.
CTextFit FitTwoBands(CTextMeasure& measure, int upperWidth, int lowerWidth, int height, int smallest, int weight,
                     std::u16string_view text);

// Where a table button's name stands: in its label plate when the name fits there at a font between `height` and
// four fifths of it (not below `smallest`); else on one line across the wide area (the cell's width) at a font down
// to `smallest`; else in two lines over the wide area made twice as high. The area is what the painter fills with
// the label's background.
struct CTableLabelFit {
  gui::RECT area;
  CTextFit fit;
};
CTableLabelFit FitTableLabel(CTextMeasure& measure, const gui::RECT& plate, const gui::RECT& wide, int height,
                             int smallest, int weight, std::u16string_view text);

// A label within the room it has (`width` x `height`), as a table's on the hall plan or a quick button's name: on one
// line at a font between `fontHeight` and four fifths of it (not below `smallest`) when it fits the width; otherwise
// in two lines (broken as a menu button's text) from the first font of which two lines fit the height, shrinking
// down to `smallest`. What fits nowhere is cut by the room's edges.
CTextFit FitLabel(CTextMeasure& measure, int width, int height, int fontHeight, int smallest, int weight,
                  std::u16string_view text);

// The lines of a small menu button's name as drawn: SplitSmallButtonText's at font `height` (selected before); when
// a line of those would be cut (the cells are made for pictures, a few letters wide), the name as FitLabel fits it.
// `height` comes back as the font to draw with, which is left selected.
std::vector<std::u16string_view> FitSmallButtonText(CTextMeasure& measure, int areaWidth, int areaHeight, int& height,
                                                    int smallest, std::u16string_view text);

// A line that must stand whole on its own (a dialog's caption): the font height from `height` down to `smallest`, in
// the shrinking step's steps, at which the text first fits `width`; 0 when even the smallest is too wide.
int FitOneLine(CTextMeasure& measure, int width, int height, int smallest, int weight, std::u16string_view text);
