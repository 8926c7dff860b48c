// How long a full repaint of the order screen's menu grid and order list takes on the 480 x 640 screen, with the
// large restaurant's menu (its fullest folder in the grid, 40 lines in the list), beside a plain repaint of the same
// screen (the parent's background alone). The two run interleaved in one run; the pictures are checked first.
// And the full repaint beside one frame of the device screen made of it: every top-level window's picture composed
// into the screen's image, as the display back end does for each change it shows (headless, so without handing the
// image to the display); each frame is checked to show the repainted grid.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <unordered_map>

#include "bench/client/controls2/RestaurantMenu.h"
#include "bench/refdata/LargeRestaurant.h"
#include "client/controls/ControlHelpers.h"
#include "client/controls/FRQCheckListCtrl.h"
#include "client/controls/Layout.h"
#include "client/controls/OrderColours.h"
#include "client/controls/OrderMenuPanel.h"
#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "platform/gui/Core.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

namespace {

using namespace gui;

bool g_plain = false;
COrderMenuPanel* g_panel = nullptr;

LRESULT ScreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ReflectNotifications(hwnd, msg, wParam, lParam, result)) return result;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!g_plain && g_panel) g_panel->Paint(hdc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The folder that holds the most entries.
int32_t FullestFolder(const CMenuModel& menu) {
  std::unordered_map<int32_t, int> children;
  for (const CMenuItem& item : menu.Items()) {
    if (item.ident != 0) ++children[item.parent];
  }
  int32_t fullest = 0;
  for (const auto& [folder, count] : children) {
    if (count > children[fullest]) fullest = folder;
  }
  return fullest;
}

class OrderScreen {
 public:
  OrderScreen() : driver(480, 640, 32) {
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("order_screen_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(work / "menu");
    WriteMenuFiles(ReadRestaurantMenu(LargeRestaurantXml(), (work / "server").string()), (work / "menu/").string());
    session.m_pMenu->LoadFilesFrom((work / "menu/").string());
    std::filesystem::remove_all(work);
    g_pSession = &session;
    SetScreenLayout(480, 640);

    WNDCLASS wc;
    wc.lpfnWndProc = ScreenProc;
    wc.lpszClassName = u"OrderScreenBench";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(wc);
    screen = CreateWindow(u"OrderScreenBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr,
                          nullptr);
    const TOrdFclSettings& f = g_Settings.ORDFCL;
    list = std::make_unique<CFRQCheckListCtrl>(screen, 501, 0, f.T, 480 + 40, f.H);
    font = SetControlFont(list->hwnd, f.LFSZ, FW_NORMAL);
    int column = 0;
    for (int width : {f.CW0, f.CW1, f.CW2, f.CW3}) {
      ListViewInsertColumn(list->hwnd, column++, u"", width, LVCFMT_LEFT, -1, -1, -1);
    }
    folder = FullestFolder(*session.m_pMenu);
    FillOrder();
    list->SetTableOrder(0);
    panel.Layout(2000, 0);
    panel.Fill(folder, kLevelFolder);
    g_panel = &panel;
    driver.Pump();
  }
  ~OrderScreen() {
    g_panel = nullptr;
    list.reset();
    DeleteObject(font);
    DestroyWindow(screen);
    g_pSession = nullptr;
  }

  void Repaint() { RedrawWindow(screen, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN); }

  // Both pictures as they must be: the plain one white where the grid's first cell is, the full one with the
  // cell's frame and the order's first (unsent) row in its colour.
  bool Check() {
    const CMenuCell& cell = panel.cells.front();
    SetPlain(true);
    Repaint();
    const bool plainBlank = ReadWindowPixel(screen, cell.left, cell.top) == ordercolours::kWhite;
    SetPlain(false);
    Repaint();
    const bool framed = ReadWindowPixel(screen, cell.left, cell.top) == ordercolours::kBlack;
    RECT row;
    row.left = LVIR_BOUNDS;
    SendMessage(list->hwnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const bool rowColoured = ReadWindowPixel(list->hwnd, 2, row.top + 1) == ordercolours::kYellow;
    return plainBlank && framed && rowColoured && panel.HitTest(cell.left + 1, cell.top + 1) == 0;
  }

  void SetPlain(bool plain) {
    g_plain = plain;
    ShowWindow(list->hwnd, plain ? SW_HIDE : SW_SHOW);
    driver.Pump();
  }

  CWaiterSession session;
  test::Driver driver;
  HWND screen = nullptr;
  std::unique_ptr<CFRQCheckListCtrl> list;
  HFONT font = nullptr;
  COrderMenuPanel panel;
  int32_t folder = 0;

 private:
  // 40 lines: dishes of the shown folder, every other one with a modifier of the menu.
  void FillOrder() {
    CTableOrder& order = *session.m_pTables->At(0);
    int added = 0;
    for (const CMenuItem& item : session.m_pMenu->Items()) {
      if (item.ident == 0 || item.parent != folder || item.IsFolder()) continue;
      COrderItem line;
      line.FromMenuItem(item);
      order.lines.push_back(line);
      if (++added % 2 == 0 && !session.m_pMenu->Modifiers().empty()) {
        COrderItem modifier;
        modifier.FromModifier(session.m_pMenu->Modifiers().front());
        order.lines.push_back(modifier);
      }
      if (order.LineCount() >= 40) break;
    }
    order.RecalcSums();
    order.SetCurrentItem(order.LineCount() - 1);
  }
};

OrderScreen& Screen() {
  static OrderScreen screen;
  static const bool checked = [] {
    if (!screen.Check()) {
      std::fprintf(stderr, "the order screen's pictures are not as they must be\n");
      std::exit(1);
    }
    return true;
  }();
  (void)checked;
  return screen;
}

void BM_OrderScreenFullRepaint(benchmark::State& state) {
  OrderScreen& s = Screen();
  s.SetPlain(false);
  for (auto _ : state) s.Repaint();
  state.counters["cells"] = double(s.panel.cells.size());
  state.counters["rows"] = double(SendMessage(s.list->hwnd, LVM_GETCOUNTPERPAGE, 0, 0));
  state.counters["live_objects"] = LiveGdiObjectCount();
}
BENCHMARK(BM_OrderScreenFullRepaint)->Unit(benchmark::kMillisecond);

void BM_PlainRepaintSameScreen(benchmark::State& state) {
  OrderScreen& s = Screen();
  s.SetPlain(true);
  for (auto _ : state) s.Repaint();
  s.SetPlain(false);
}
BENCHMARK(BM_PlainRepaintSameScreen)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The composed frame's pixel at the grid's first cell, where the cell's black frame is drawn.
bool FrameShowsTheGrid(cairo_surface_t* frame, const CMenuCell& cell) {
  cairo_surface_flush(frame);
  const unsigned char* row = cairo_image_surface_get_data(frame) + cell.top * cairo_image_surface_get_stride(frame);
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, row + cell.left * 4, sizeof pixel);
  return (pixel & 0xFFFFFF) == 0;
}

void BM_RepaintBesideFrame(benchmark::State& state) {
  OrderScreen& s = Screen();
  s.SetPlain(false);
  using Clock = std::chrono::steady_clock;
  std::vector<double> repaint, frame, ratios;
  bool shown = true;
  for (auto _ : state) {
    const auto a = Clock::now();
    s.Repaint();
    const auto b = Clock::now();
    cairo_surface_t* image = gui::core::ComposeScreen();
    const auto c = Clock::now();
    shown = shown && FrameShowsTheGrid(image, s.panel.cells.front());
    cairo_surface_destroy(image);
    repaint.push_back(std::chrono::duration<double>(b - a).count());
    frame.push_back(std::chrono::duration<double>(c - b).count());
    ratios.push_back(repaint.back() / frame.back());
    state.SetIterationTime(repaint.back());
  }
  if (!shown) state.SkipWithError("a frame does not show the repainted grid");
  state.counters["repaint_ms"] = Median(repaint) * 1e3;
  state.counters["frame_ms"] = Median(frame) * 1e3;
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_RepaintBesideFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The two benchmarks alternate in random order over several repetitions, so a busy machine weighs on both alike.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=8";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {interleave, repetitions, aggregates});  // flags given later win
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
