// How long a full repaint of a 480 x 640 screen of owner-drawn list rows takes, headless: the shape of the
// handheld's order and seat lists (a pen and brush per row, four texts with alignment and ellipsis).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

namespace {

using namespace gui;

// ControlId turns this into the list's control id when it is created as a child of the popup
// screen.
constexpr int kListId = 501;
// At 40 pixels per row, the 640-pixel list has room for 16 rows, so most of the 200 rows lie below
// the view.
constexpr int kRows = 200;

// This is global because DrawRow runs inside the window procedure and gets no other context. Each
// Screen creates the font in its constructor and deletes it in its destructor.
HFONT g_rowFont = nullptr;

// The pen and brush are created and deleted on every call. Their cost is therefore part of each
// measured repaint.
void DrawRow(const DRAWITEMSTRUCT* dis) {
  HDC dc = dis->hDC;
  int row = int(dis->itemID);
  // Rows 0, 3, 6 and so on get the red background.
  bool sent = row % 3 == 0;
  // Selection is checked first, so a selected row 3 is drawn black, not red.
  COLORREF back = (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 0) : sent ? RGB(255, 0, 0) : RGB(255, 255, 0);
  COLORREF text = (dis->itemState & ODS_SELECTED) ? RGB(255, 255, 255) : RGB(0, 0, 0);
  // The pen has the background colour so that Rectangle's outline blends into the fill.
  HPEN pen = CreatePen(PS_SOLID, 1, back);
  HBRUSH brush = CreateSolidBrush(back);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldFont = SelectObject(dc, g_rowFont);
  RECT r = dis->rcItem;
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  // This builds a three-character code, for example row 27 gives "174".
  std::u16string code = u"1" + std::u16string(1, char16_t(u'0' + row % 10)) + u"4";
  // The final letter cycles with the row: row 27 ends in 'B'. DT_END_ELLIPSIS below trims the text
  // when it does not fit the 260-pixel column.
  std::u16string name = u"Grilled sea bass with fennel and lemon, portion " + std::u16string(1, char16_t(u'A' + row % 26));
  std::u16string quantity = u"1.5 ";
  std::u16string sum = u"  24.50";
  RECT c0{r.left, r.top, r.left + 60, r.bottom};
  RECT c1{r.left + 60, r.top, r.left + 320, r.bottom};
  RECT c2{r.left + 320, r.top, r.left + 380, r.bottom};
  // On the 480-pixel list the last column runs from 380 to 478, keeping 2 pixels clear of the
  // right edge.
  RECT c3{r.left + 380, r.top, r.right - 2, r.bottom};
  UINT line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  DrawText(dc, code.c_str(), int(code.size()), &c0, line);
  DrawText(dc, name.c_str(), int(name.size()), &c1, line | DT_END_ELLIPSIS);
  DrawText(dc, quantity.c_str(), int(quantity.size()), &c2, line);
  DrawText(dc, sum.c_str(), int(sum.size()), &c3, line | DT_RIGHT);
  // The old objects are put back in reverse order before the created pen and brush are deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// This is the popup parent's procedure. The owner-drawn list asks its parent for row heights and
// for each row's painting.
LRESULT ScreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MEASUREITEM:
      // Every row gets the same fixed height of 40.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 40;
      return 1;
    case WM_DRAWITEM:
      DrawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return 1;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

struct Screen {
  // driver is declared first, so it is built before the font and the windows.
  Screen() : driver(480, 640) {
    g_rowFont = CreateArialFont(-22, FW_NORMAL);
    WNDCLASS wc;
    wc.lpfnWndProc = ScreenProc;
    wc.lpszClassName = u"BenchScreen";
    wc.hbrBackground = SysColorClassBrush(COLOR_WINDOW);
    RegisterClass(wc);
    screen = CreateWindow(u"BenchScreen", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr,
                          nullptr);
    list = CreateWindowEx(0, WC_LISTVIEW, u"",
                          WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED |
                              LVS_NOCOLUMNHEADER,
                          0, 0, 480, 640, screen, ControlId(kListId), nullptr, nullptr);
    LVCOLUMN column;
    column.mask = LVCF_WIDTH;
    column.cx = 480;
    // A single column spans the full 480-pixel width.
    SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < kRows; ++i) {
      LVITEM item;
      // Only iItem is set, so everything DrawRow paints comes from itemID.
      item.iItem = i;
      SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    // This drains the messages queued during creation, so the first paint is not counted in the
    // benchmarks.
    driver.Pump();
  }
  ~Screen() { DeleteObject(g_rowFont); }
  test::Driver driver;
  HWND screen = nullptr;
  HWND list = nullptr;
};

void BM_RepaintOwnerDrawnListScreen(benchmark::State& state) {
  Screen s;
  // A result of zero or less makes the benchmark report an error after the loop.
  int rows = int(SendMessage(s.list, LVM_GETCOUNTPERPAGE, 0, 0));
  for (auto _ : state) {
    // RDW_UPDATENOW makes the erase and repaint happen inside this call, so each iteration times
    // one full screen.
    RedrawWindow(s.list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  state.counters["rows_per_screen"] = rows;
  // Because DrawRow deletes what it creates, this count does not grow with the number of
  // iterations.
  state.counters["live_objects"] = LiveGdiObjectCount();
  if (rows <= 0) state.SkipWithError("the list shows no row to paint");
}
BENCHMARK(BM_RepaintOwnerDrawnListScreen)->Unit(benchmark::kMillisecond);

void BM_ScrollOneLineAndRepaint(benchmark::State& state) {
  Screen s;
  int line = 0;
  for (auto _ : state) {
    // The loop scrolls 50 lines down and then 50 back up. With 200 rows and 16 visible, the view
    // never reaches either end.
    SendMessage(s.list, WM_VSCROLL, (line++ % 100) < 50 ? SB_LINEDOWN : SB_LINEUP, 0);
    // This paints whatever the scroll left invalid.
    UpdateWindow(s.list);
  }
}
BENCHMARK(BM_ScrollOneLineAndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
