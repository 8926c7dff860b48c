// Where a menu button's text breaks and how far it shrinks, on a font whose characters are half as wide as high.
// Every fit runs twice: with the height as given and negated, a character height of the settings, which must fit
// as its size does and keep its sign (not shrink to a pixel).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/controls/TextMeasure.h"
#include "TestNames.h"

namespace {

// The fit's height and lines; `lower` null means one line.
void ExpectFit(const CTextFit& fit, int height, const char16_t* upper, const char16_t* lower) {
  EXPECT_EQ(fit.height, height);
  EXPECT_EQ(std::u16string(fit.upper), std::u16string(upper));
  EXPECT_EQ(fit.twoLines, lower != nullptr);
  if (lower) {
    EXPECT_EQ(std::u16string(fit.lower), std::u16string(lower));
  }
}

// The two ways a settings file may give a font height: a cell height (positive) and a character height (negative).
constexpr int kHeightSigns[] = {1, -1};

std::string HeightKind(int sign) { return sign > 0 ? "a cell height" : "a character height (negative)"; }

struct BreakCase {
  const char16_t* text;
  int limit;
  int expected;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << testnames::Readable(std::u16string_view(c.text)) << " within " << c.limit;
}

class BreakSearch : public testing::TestWithParam<BreakCase> {};

TEST_P(BreakSearch, FindsTheFurthestBreakWithinTheLimit) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(FindBreakPoint(c.text, c.limit), c.expected) << std::string(c.text, c.text + std::u16string(c.text).size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakSearch,
    testing::Values(BreakCase{u"Beef and rice", 0, 5},             // limit 0: the first break at once
                    BreakCase{u"Beef and rice", 8, 5},             // "Beef and " would be 9
                    BreakCase{u"Pork chop with fries", 10, 10},    // after the second blank
                    BreakCase{u"Pork chop with fries", 15, 15},    // after the third
                    BreakCase{u"Very long", 3, -1},                // the first part alone is too long
                    BreakCase{u"Salad", 3, -1},                    // nothing to break at
                    BreakCase{u"Coca-Cola", 6, 5},                 // a hyphen when there is no blank or stop
                    BreakCase{u"A.B.C", 10, 4},                    // full stops, the furthest one
                    BreakCase{u"St. John soup", 20, 9},            // blanks win over the full stop
                    BreakCase{u"", 5, -1}),
    testnames::ByPrint{});

struct FitCase {
  const char16_t* text;
  int width;
  int height;
  int fontHeight;
  int smallest;
  int expectedHeight;
  const char16_t* upper;
  const char16_t* lower;  // null: one line
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << testnames::Readable(std::u16string_view(c.text)) << ' ' << c.width << 'x' << c.height << " font "
      << c.fontHeight << " down to " << c.smallest;
}

class ShrinkingText : public testing::TestWithParam<FitCase> {};

TEST_P(ShrinkingText, BreaksAndShrinksAsTheRulesSay) {
  const FitCase& c = GetParam();
  for (int sign : kHeightSigns) {
    SCOPED_TRACE(HeightKind(sign));
    CFixedAdvanceMeasure font;  // a character is height / 2 wide
    const CTextFit fit = FitShrinkingText(font, c.width, c.height, sign * c.fontHeight, c.smallest, 400, c.text);
    ExpectFit(fit, sign * c.expectedHeight, c.upper, c.lower);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShrinkingText,
    testing::Values(
        // Fits on one line: drawn as it is.
        FitCase{u"Soup", 56, 40, 14, 10, 14, u"Soup", nullptr},
        // Too wide, but the area holds no two lines: one line anyway, cut at the right.
        FitCase{u"Beef and rice", 56, 27, 14, 10, 14, u"Beef and rice", nullptr},
        // Two lines at the full height: broken after the last blank within the 8 characters that fit.
        FitCase{u"Beef and rice", 56, 40, 14, 10, 14, u"Beef ", u"and rice"},
        // Four words: the first line takes two of them.
        FitCase{u"Pork chop with fries", 70, 40, 14, 10, 14, u"Pork chop ", u"with fries"},
        // The lower part does not fit at 14 nor at 12; at 10 both parts fit.
        FitCase{u"Grilled fish fillets", 60, 40, 14, 10, 10, u"Grilled ", u"fish fillets"},
        // No break: 14, 12, 10 (0.9 each, cut to whole pixels), then one line cut at the right.
        FitCase{u"Schnitzelburger", 56, 40, 14, 10, 10, u"Schnitzelburger", nullptr},
        // Still too wide at the smallest height: the two halves anyway.
        FitCase{u"Grilled salmon with lemon", 56, 40, 14, 14, 14, u"Grilled ", u"salmon with lemon"},
        // A smallest height of 0 never loops: the font stops at 1 pixel. A negative one is read by its size.
        FitCase{u"Schnitzelburger", 10, 100, 14, -5, 5, u"Schnitzelburger", nullptr},
        FitCase{u"Schnitzelburger", -4, 100, 14, 0, 1, u"Schnitzelburger", nullptr},
        // A font height of 0 or below from the settings is drawn as it is.
        FitCase{u"Schnitzelburger", 10, 100, 0, -5, 0, u"Schnitzelburger", nullptr},
        FitCase{u"Schnitzelburger", 10, 100, -3, -5, -3, u"Schnitzelburger", nullptr}),
    testnames::ByPrint{});

// A font that measures every text wider than any area, but each character narrower than a pixel on average: the
// average advance rounds to 0, which the fitting must not divide by.
class NarrowCharactersWideText : public CTextMeasure {
 public:
  void SelectFont(int height, int) override { height_ = height; }
  gui::SIZE Measure(std::u16string_view text) override { return {gui::LONG(text.size() / 2 + 100), height_}; }

 private:
  gui::LONG height_ = 0;
};

TEST(ShrinkingTextEdges, AnAverageAdvanceBelowOnePixelNeverDividesByZero) {
  NarrowCharactersWideText font;
  const std::u16string text(300, u'x');
  const CTextFit fit = FitShrinkingText(font, 50, 100, 14, 10, 400, text);
  EXPECT_FALSE(fit.twoLines);
  EXPECT_EQ(fit.height, 10);
}

struct SplitCase {
  const char16_t* text;
  int width;
  int height;
  std::vector<std::u16string> lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << testnames::Readable(std::u16string_view(c.text)) << ' ' << c.width << 'x' << c.height;
}

class SmallButtonText : public testing::TestWithParam<SplitCase> {};

TEST_P(SmallButtonText, TakesOneToThreeLines) {
  const SplitCase& c = GetParam();
  CFixedAdvanceMeasure font;
  font.SelectFont(10, 400);  // 5 pixels a character
  const auto lines = SplitSmallButtonText(font, c.width, c.height, c.text);
  std::vector<std::u16string> got(lines.begin(), lines.end());
  EXPECT_EQ(got, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallButtonText,
    testing::Values(SplitCase{u"Tea", 40, 40, {u"Tea"}},
                    // Too low for two lines.
                    SplitCase{u"Ham and eggs", 40, 19, {u"Ham and eggs"}},
                    // At the first break; the rest fits.
                    SplitCase{u"Ham and eggs", 40, 40, {u"Ham ", u"and eggs"}},
                    // The rest is still too wide and three lines fit: broken again.
                    SplitCase{u"Chicken soup with noodles", 40, 40, {u"Chicken ", u"soup ", u"with noodles"}},
                    // Three lines do not fit the height: two.
                    SplitCase{u"Chicken soup with noodles", 40, 29, {u"Chicken ", u"soup with noodles"}},
                    // No break character at all: one line.
                    SplitCase{u"Schnitzelburger", 40, 40, {u"Schnitzelburger"}}),
    testnames::ByPrint{});

}  // namespace

// A group cell's name between its counters: a wide upper band beside the chosen count, a narrower lower band
// between the minimum and the maximum.
struct BandCase {
  const char16_t* text;
  int upperWidth;
  int lowerWidth;
  int expectedHeight;
  const char16_t* upper;
  const char16_t* lower;  // null: one line
};

class TwoBands : public testing::TestWithParam<BandCase> {};

TEST_P(TwoBands, KeepEachLineWithinItsBand) {
  const BandCase& c = GetParam();
  for (int sign : kHeightSigns) {
    SCOPED_TRACE(HeightKind(sign));
    CFixedAdvanceMeasure font;
    const CTextFit fit = FitTwoBands(font, c.upperWidth, c.lowerWidth, sign * 14, 10, 400, c.text);
    ExpectFit(fit, sign * c.expectedHeight, c.upper, c.lower);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoBands,
    testing::Values(BandCase{u"Soup", 54, 34, 14, u"Soup", nullptr},
                    BandCase{u"Salad of the day", 100, 60, 14, u"Salad of the", u"day"},
                    // Shrinks until a break puts both parts within their bands.
                    BandCase{u"Salad of the day", 54, 40, 10, u"Salad of", u"the day"},
                    // At the smallest font the furthest break whose upper part fits is taken.
                    BandCase{u"Salad of the day", 40, 20, 10, u"Salad of", u"the day"},
                    BandCase{u"Pepperoncini", 30, 30, 10, u"Pepperoncini", nullptr}));

struct LabelCase {
  const char16_t* text;
  bool inPlate;
  bool twoLines;
  int expectedHeight;
};

class TableLabel : public testing::TestWithParam<LabelCase> {};

// The label plate of a 240 x 320 table button (35 x 12) and the button's width (61).
TEST_P(TableLabel, FitsThePlateOrTheButton) {
  const LabelCase& c = GetParam();
  for (int sign : kHeightSigns) {
    SCOPED_TRACE(HeightKind(sign));
    CFixedAdvanceMeasure font;
    const gui::RECT plate{14, 1, 49, 13};
    const gui::RECT wide{1, 1, 62, 13};
    const CTableLabelFit label = FitTableLabel(font, plate, wide, sign * 14, 9, 700, c.text);
    EXPECT_EQ(label.area.left, c.inPlate ? plate.left : wide.left);
    EXPECT_EQ(label.area.right, c.inPlate ? plate.right : wide.right);
    EXPECT_EQ(label.fit.twoLines, c.twoLines);
    EXPECT_EQ(label.fit.height, sign * c.expectedHeight);
    EXPECT_EQ(label.area.Height(), c.twoLines ? 24 : 12);
    // Whatever is drawn fits its line.
    font.SelectFont(label.fit.height, 700);
    EXPECT_LE(font.Measure(label.fit.upper).cx, label.area.Width());
    EXPECT_LE(font.Measure(label.fit.lower).cx, label.area.Width());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableLabel,
                         testing::Values(LabelCase{u"12", true, false, 14},
                                         LabelCase{u"Table 5", true, false, 11},
                                         LabelCase{u"Table 5.1", false, false, 12},
                                         LabelCase{u"Terrace 12", false, false, 12},
                                         LabelCase{u"Business lunch table", false, true, 10}));

struct PlanLabelCase {
  const char16_t* text;
  int width;
  bool twoLines;
  int expectedHeight;
  const char16_t* upper;
  bool fits;
};

class PlanLabel : public testing::TestWithParam<PlanLabelCase> {};

// A hall plan label at font 10 (smallest 8) in the room its neighbours leave, two lines high (24).
TEST_P(PlanLabel, ShrinksThenTakesTwoLinesWithinItsRoom) {
  const PlanLabelCase& c = GetParam();
  for (int sign : kHeightSigns) {
    SCOPED_TRACE(HeightKind(sign));
    CFixedAdvanceMeasure font;
    const CTextFit fit = FitLabel(font, c.width, 24, sign * 10, 8, 700, c.text);
    EXPECT_EQ(fit.twoLines, c.twoLines);
    EXPECT_EQ(fit.height, sign * c.expectedHeight);
    EXPECT_EQ(fit.upper, std::u16string_view(c.upper));
    font.SelectFont(fit.height, 700);
    EXPECT_EQ(font.Measure(fit.upper).cx <= c.width && font.Measure(fit.lower).cx <= c.width, c.fits);
    EXPECT_LE((fit.twoLines ? 2 : 1) * std::abs(fit.height), 24);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanLabel,
    testing::Values(PlanLabelCase{u"12", 26, false, 10, u"12", true},
                    // A font a fifth smaller at most keeps the name on one line.
                    PlanLabelCase{u"Table 4", 30, false, 9, u"Table 4", true},
                    PlanLabelCase{u"Table 1", 26, true, 9, u"Table ", true},
                    PlanLabelCase{u"Table 12", 26, true, 9, u"Table ", true},
                    // A word wider than the room at the smallest font is cut by it.
                    PlanLabelCase{u"Terrace 12", 26, false, 8, u"Terrace 12", false}));

// A caption that must stand whole on one line: the first font, from 16 down to 10, at which it fits; 0 when none does.
TEST(OneLineFit, TakesTheFirstFontAtWhichTheLineFits) {
  const struct {
    const char16_t* text;
    int width;
    int expectedHeight;
  } cases[] = {{u"Rename", 48, 16}, {u"Rename label", 70, 10}, {u"Rename label", 50, 0}};
  for (const auto& c : cases) {
    for (int sign : kHeightSigns) {
      SCOPED_TRACE(HeightKind(sign) + ", " + testnames::Readable(std::u16string_view(c.text)));
      CFixedAdvanceMeasure font;
      EXPECT_EQ(FitOneLine(font, c.width, sign * 16, 10, 700, c.text), sign * c.expectedHeight);
    }
  }
}

struct SmallButtonCase {
  const char16_t* text;
  int width, height;
  std::vector<std::u16string> lines;
  int expectedHeight;
};

class SmallButtonFit : public testing::TestWithParam<SmallButtonCase> {};

// A small button's name at font 16 (smallest 10): the plain lines where none is cut, else fitted as a label.
TEST_P(SmallButtonFit, KeepsThePlainLinesUnlessTheyWouldBeCut) {
  const SmallButtonCase& c = GetParam();
  for (int sign : kHeightSigns) {
    SCOPED_TRACE(HeightKind(sign));
    CFixedAdvanceMeasure font;
    int height = sign * 16;
    const std::vector<std::u16string_view> lines = FitSmallButtonText(font, c.width, c.height, height, 10, c.text);
    EXPECT_EQ(std::vector<std::u16string>(lines.begin(), lines.end()), c.lines);
    EXPECT_EQ(height, sign * c.expectedHeight);
    EXPECT_EQ(font.Height(), height) << "the font to draw with stays selected";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallButtonFit,
    testing::Values(SmallButtonCase{u"Tea", 26, 26, {u"Tea"}, 16},
                    SmallButtonCase{u"Black coffee", 70, 40, {u"Black ", u"coffee"}, 16},
                    // A quick bar cell of 480 x 640: its 26 pixels hold three letters at font 16.
                    SmallButtonCase{u"Meat", 26, 26, {u"Meat"}, 12},
                    SmallButtonCase{u"Soups", 26, 26, {u"Soups"}, 10},
                    SmallButtonCase{u"Main courses", 26, 26, {u"Main ", u"courses"}, 10}));
