// Drawing: shapes that leave out their right and bottom edges, colours as 0x00BBGGRR, fonts and their metrics,
// text alignment and ellipsis, copies, stretches, colour-keyed stretches, bottom-up bitmaps, pixel reads, depth.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

using namespace gui;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory context on a fresh white bitmap, cleaned up with the test.
class Canvas {
 public:
  // The bitmap the context held before is kept in old_, so the destructor can select it back
  // before deleting this bitmap, because a selected object is freed only once it is let go.
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }
  // The box around every pixel that is not white; empty when there is none.
  RECT Ink() const {
    // The box starts inverted as {width, height, 0, 0}, so with no ink left stays above right and
    // IsRectEmpty reports it empty. Each non-white pixel widens it with exclusive right and
    // bottom, so a single pixel at (3, 4) gives {3, 4, 4, 5}.
    RECT r{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (at(x, y) == kWhite) continue;
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
    }
    return r;
  }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

class DrawingTest : public ::testing::Test {
 protected:
  test::Driver driver;
};

TEST_F(DrawingTest, ColoursAreStoredBlueGreenRed) {
  // Red goes in the low byte, so RGB(0x12, 0x34, 0x56) is 0x00563412; GetRValue reads the low byte
  // (0xA5) and GetBValue reads bits 16-23 (0xFF).
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
  EXPECT_EQ(GetRValue(0x22DDA5), 0xA5);
  EXPECT_EQ(GetBValue(0xFFF4E6), 0xFF);
  Canvas c(4, 4);
  HBRUSH b = CreateSolidBrush(0xFFC891);
  RECT r{0, 0, 4, 4};
  FillRect(c.dc(), &r, b);
  DeleteObject(b);
  EXPECT_EQ(c.at(1, 1), 0xFFC891u);
}

TEST_F(DrawingTest, FillAndRectangleLeaveOutTheRightAndBottomEdges) {
  Canvas c(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{2, 3, 7, 9};
  FillRect(c.dc(), &r, red);
  // {2, 3, 7, 9} paints columns 2 to 6 and rows 3 to 8, so the ink box equals the rectangle given.
  EXPECT_EQ(c.Ink(), (RECT{2, 3, 7, 9}));

  Canvas d(20, 20);
  HGDIOBJ oldBrush = SelectObject(d.dc(), red);
  // The pen outline falls on columns 5 and 9 and rows 5 and 11, the last ones inside the exclusive
  // right and bottom.
  Rectangle(d.dc(), 5, 5, 10, 12);
  EXPECT_EQ(d.Ink(), (RECT{5, 5, 10, 12}));
  EXPECT_EQ(d.at(5, 5), kBlack);    // the default pen
  EXPECT_EQ(d.at(9, 11), kBlack);
  EXPECT_EQ(d.at(6, 6), kRed);      // the brush inside
  SelectObject(d.dc(), oldBrush);
  DeleteObject(red);
}

TEST_F(DrawingTest, LinesLeaveOutTheirLastPoint) {
  struct Case {
    POINT from;
    POINT to;
    RECT ink;
  };
  // 2,5 to 8,5 covers x 2 to 7, and drawn backwards from 8 to 2 it covers x 8 to 3, giving {3, 5,
  // 9, 6}; the vertical line covers y 1 to 6.
  for (const Case& k : {Case{{2, 5}, {8, 5}, {2, 5, 8, 6}}, Case{{8, 5}, {2, 5}, {3, 5, 9, 6}},
                        Case{{4, 1}, {4, 7}, {4, 1, 5, 7}}}) {
    Canvas c(12, 12);
    MoveToEx(c.dc(), k.from.x, k.from.y, nullptr);
    LineTo(c.dc(), k.to.x, k.to.y);
    EXPECT_EQ(c.Ink(), k.ink) << k.from.x << "," << k.from.y << " to " << k.to.x << "," << k.to.y;
  }
}

TEST_F(DrawingTest, PolygonFillsWithTheBrushAndOutlinesWithThePen) {
  Canvas c(20, 20);
  HBRUSH blue = CreateSolidBrush(kBlue);
  HPEN bluePen = CreatePen(PS_SOLID, 1, kBlue);
  HGDIOBJ ob = SelectObject(c.dc(), blue);
  HGDIOBJ op = SelectObject(c.dc(), bluePen);
  POINT triangle[] = {{2, 2}, {12, 2}, {7, 7}};
  Polygon(c.dc(), triangle, 3);
  // (7, 3) is inside the triangle and (7, 10) is below its lowest point, y 7.
  EXPECT_EQ(c.at(7, 3), kBlue);
  EXPECT_EQ(c.at(7, 10), kWhite);
  SelectObject(c.dc(), ob);
  SelectObject(c.dc(), op);
  DeleteObject(blue);
  DeleteObject(bluePen);
  // The brush and pen are deleted after being deselected, so only the bitmap of the still-living
  // canvas is counted.
  EXPECT_EQ(LiveGdiObjectCount(), 1);  // the canvas's bitmap
}

TEST_F(DrawingTest, ArialResolvesToLiberationSansAndHeightsFollowTheirSign) {
  HFONT arial = CreateArialFont(-20, FW_NORMAL);
  LOGFONT lf;
  lf.lfHeight = -20;
  const char16_t face[] = u"Liberation Sans";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  HFONT liberation = CreateFontIndirect(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE a;
  SIZE b;
  SelectObject(dc, arial);
  GetTextExtentPoint32(dc, u"Order 12, table 5", 17, &a);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, liberation);
  GetTextExtentPoint32(dc, u"Order 12, table 5", 17, &b);
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // A negative height asks for a character height, so the internal leading is whatever the cell
  // adds above 20 pixels.
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 20);  // -20: a character height of 20 pixels
  EXPECT_EQ(a.cy, tm.tmHeight);

  HFONT cell = CreateArialFont(24, FW_BOLD);  // 24: a cell height of 24 pixels
  SelectObject(dc, cell);
  GetTextMetrics(dc, &tm);
  EXPECT_NEAR(tm.tmHeight, 24, 1);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  // The stock font is selected first so none of the three fonts is still selected when deleted,
  // otherwise they would stay counted as live.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(arial);
  DeleteObject(liberation);
  DeleteObject(cell);
  DeleteDC(dc);
  EXPECT_EQ(LiveGdiObjectCount(), 0);
}

TEST_F(DrawingTest, DrawTextPlacesTheTextAsItsFlagsAsk) {
  struct Case {
    UINT format;
    bool centredX;
    bool centredY;
    bool right;
  };
  // The cases cover centring on both axes, right alignment with vertical centring, and a top-left
  // placement.
  for (const Case& k : {Case{DT_SINGLELINE | DT_CENTER | DT_VCENTER, true, true, false},
                        Case{DT_SINGLELINE | DT_RIGHT | DT_VCENTER, false, true, true},
                        Case{DT_SINGLELINE | DT_LEFT, false, false, false}}) {
    Canvas c(200, 60);
    HFONT f = CreateArialFont(-16, FW_NORMAL);
    HGDIOBJ old = SelectObject(c.dc(), f);
    // Transparent mode makes only the glyphs mark the canvas, so Ink measures the text itself
    // rather than an opaque cell.
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{0, 0, 200, 60};
    DrawText(c.dc(), u"Sum", -1, &r, k.format);
    RECT ink = c.Ink();
    SelectObject(c.dc(), old);
    DeleteObject(f);
    ASSERT_FALSE(IsRectEmpty(&ink));
    int midX = (ink.left + ink.right) / 2;
    int midY = (ink.top + ink.bottom) / 2;
    if (k.centredX) {
      // The tolerances allow for glyph shapes: midX within 3 pixels of 100 and midY within 4 of
      // 30; right-aligned ink reaches x 195, left ink starts by x 2, and top-aligned ink ends
      // above y 25.
      EXPECT_NEAR(midX, 100, 3);
    }
    if (k.right) {
      EXPECT_GE(ink.right, 195);
    }
    if (!k.centredX && !k.right) {
      EXPECT_LE(ink.left, 2);
    }
    if (k.centredY) {
      EXPECT_NEAR(midY, 30, 4);
    }
    if (!k.centredY) {
      EXPECT_LT(ink.bottom, 25);
    }
  }
}

// Text that does not fit stays inside its rectangle: one line is cut with three dots, and a word that no line can
// hold is broken where the line ends.
TEST_F(DrawingTest, TextThatDoesNotFitStaysInItsRectangle) {
  struct Case {
    const char16_t* text;
    UINT format;
    int minHeight;  // of the rectangle DT_CALCRECT gives
  };
  const Case cases[] = {
      {u"A very long dish name that does not fit", DT_SINGLELINE | DT_END_ELLIPSIS, 0},
      {u"Kept as UNSENT7_1002.BAD-20261213-100500.TXT here", DT_WORDBREAK | DT_NOPREFIX, 3 * 16},
  };
  for (const Case& k : cases) {
    Canvas c(300, 200);
    HFONT f = CreateArialFont(-16, FW_NORMAL);
    HGDIOBJ old = SelectObject(c.dc(), f);
    RECT box{0, 0, 90, 200};
    // DT_CALCRECT rewrites the rectangle it gets, so a copy is measured while box is kept for the
    // real draw.
    RECT calc = box;
    DrawText(c.dc(), k.text, -1, &calc, k.format | DT_CALCRECT);
    EXPECT_LE(calc.right, 90);
    EXPECT_GE(calc.bottom, k.minHeight);
    SetBkMode(c.dc(), TRANSPARENT);
    DrawText(c.dc(), k.text, -1, &box, k.format);
    EXPECT_LE(c.Ink().right, 90);
    SelectObject(c.dc(), old);
    DeleteObject(f);
  }
}

TEST_F(DrawingTest, OpaqueTextFillsItsCellWithTheBackgroundColour) {
  Canvas c(100, 30);
  SetBkColor(c.dc(), kRed);
  TextOut(c.dc(), 10, 5, u"ii", 2);
  // In the default opaque mode the whole text cell, starting at the text's origin (10, 5), takes
  // the background colour; the transparent canvas leaves that pixel white.
  EXPECT_EQ(c.at(10, 5), kRed);  // top-left of the text cell, above the glyphs
  Canvas d(100, 30);
  SetBkMode(d.dc(), TRANSPARENT);
  TextOut(d.dc(), 10, 5, u"ii", 2);
  EXPECT_EQ(d.at(10, 5), kWhite);
}

TEST_F(DrawingTest, BlitsCopyStretchAndLeaveOutTheColourKey) {
  Canvas src(4, 4);
  SetPixel(src.dc(), 0, 0, kRed);
  SetPixel(src.dc(), 3, 3, kBlue);

  Canvas copy(10, 10);
  // Source (0, 0) lands at (2, 2) and source (3, 3) at (5, 5).
  BitBlt(copy.dc(), 2, 2, 4, 4, src.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(copy.at(2, 2), kRed);
  EXPECT_EQ(copy.at(5, 5), kBlue);

  Canvas stretched(10, 10);
  // Doubling turns each source pixel into a 2 x 2 block, so red covers (0..1, 0..1) and blue
  // covers (6..7, 6..7); (8, 8) is outside the 8 x 8 destination and stays white.
  StretchBlt(stretched.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(stretched.at(1, 1), kRed);
  EXPECT_EQ(stretched.at(7, 7), kBlue);
  EXPECT_EQ(stretched.at(8, 8), kWhite);

  Canvas keyed(10, 10);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT all{0, 0, 10, 10};
  FillRect(keyed.dc(), &all, green);
  DeleteObject(green);
  // White is the key colour, so only the red and blue pixels are copied, doubled; (3, 0) comes
  // from the white source pixel (1, 0), so the green stays.
  TransparentBlt(keyed.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, kWhite);
  EXPECT_EQ(keyed.at(0, 0), kRed);
  EXPECT_EQ(keyed.at(3, 0), RGB(0, 255, 0));  // white source pixels are left out
  EXPECT_EQ(keyed.at(7, 7), kBlue);
}

TEST_F(DrawingTest, BottomUpBitmapRowsStartFromTheLastRowInMemory) {
  // 2 x 2, 8 bits with a palette: the first row in memory is the bottom row of the picture.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
  } info;
  info.h.biWidth = 2;
  info.h.biHeight = 2;
  info.h.biBitCount = 8;
  // RGBQUAD lists blue, green, red and reserved in that order, so {0, 0, 255, 0} is red.
  info.colours[0] = RGBQUAD{0, 0, 255, 0};  // red
  info.colours[1] = RGBQUAD{255, 0, 0, 0};  // blue
  // Each row holds 2 one-byte palette indices padded to 4 bytes, since DIB rows are aligned to 4
  // bytes; a positive biHeight makes the bitmap bottom-up.
  const BYTE bits[] = {0, 0, 0, 0,   // bottom row: red, red
                       1, 1, 0, 0};  // top row: blue, blue
  Canvas c(4, 4);
  StretchDIBits(c.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bits, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                SRCCOPY);
  EXPECT_EQ(c.at(0, 0), kBlue);
  EXPECT_EQ(c.at(1, 1), kRed);
  // A source rectangle counted from the bottom: row 1 from the bottom is the top row.
  Canvas part(4, 4);
  // The source y of 1 counts from the bottom of the picture, so this copies the top row, which is
  // blue, into destination row 0.
  StretchDIBits(part.dc(), 0, 0, 2, 1, 0, 1, 2, 1, bits, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                SRCCOPY);
  EXPECT_EQ(part.at(0, 0), kBlue);
}

TEST_F(DrawingTest, ColourDepthIsASettingTheDeviceReports) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  // The depth is only a reported setting, and the resolution stays 480 x 640.
  SetScreenBitsPerPixel(16);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 480);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 640);
  ReleaseDC(nullptr, screen);
}

TEST_F(DrawingTest, WindowPaintingShowsInTheSavedImage) {
  // The value is static so the captureless lambda procedure can read it.
  static COLORREF fill = RGB(0x7F, 0x7F, 0x7F);
  WNDCLASS wc;
  wc.lpszClassName = u"Grey";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  };
  RegisterClass(wc);
  HWND w = CreateWindow(u"Grey", u"", WS_POPUP | WS_VISIBLE | WS_BORDER, 10, 10, 50, 40, nullptr, nullptr, nullptr,
                        nullptr);
  // Pump delivers the pending WM_PAINT, so the pixel read sees the grey fill.
  driver.Pump();
  EXPECT_EQ(driver.Pixel(w, 0, 0), fill);
  std::string path = ::testing::TempDir() + "/grey.png";
  ASSERT_TRUE(driver.SavePng(w, path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8];
  ASSERT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  // A PNG file begins with the byte 0x89 followed by "PNG", so bytes 1 and 2 are 'P' and 'N'.
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
}

TEST_F(DrawingTest, ObjectSelectedWhenDeletedGoesOnlyWhenLetGo) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(dc, pen);
  // A pen deleted while still selected stays counted, and it goes only when SelectObject swaps it
  // out.
  DeleteObject(pen);
  EXPECT_EQ(LiveGdiObjectCount(), 1);
  SelectObject(dc, old);
  EXPECT_EQ(LiveGdiObjectCount(), 0);
  DeleteDC(dc);
}

}  // namespace
