// The device window on a display (run under xvfb-run): at 240 x 320 and 480 x 640 one desktop window shows the whole
// handheld screen, every top-level window and a message box composed in it as the device shows them, the desktop's
// keys reach the program as the device's keys, closing the window asks the program to end, and message beeps sound
// as tones. The pictures are written into the build folder (screenshots/device_screen_*.png).
#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DisplayTestSupport.h"
#include "platform/gui/Gui.h"

using namespace gui;
using namespace displaytest;

namespace {

constexpr COLORREF kMainColour = RGB(30, 120, 200);
constexpr COLORREF kOrderColour = RGB(250, 220, 60);

// The same event is pushed twice, first as a key-down and then, with only its type and state
// changed, as a key-up. Both wait in SDL's queue until something pumps it.
void PushKey(SDL_Keycode key) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

struct Picture {
  cairo_surface_t* image = nullptr;
  explicit Picture(const std::string& path) : image(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Picture() { cairo_surface_destroy(image); }
  int Width() const { return cairo_image_surface_get_width(image); }
  int Height() const { return cairo_image_surface_get_height(image); }
  // Rows are found by the surface's stride rather than the width, because cairo may pad rows. Each
  // pixel is one 32-bit word with red in bits 16–23, green in bits 8–15 and blue in bits 0–7.
  COLORREF At(int x, int y) const {
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image) +
                                                               y * cairo_image_surface_get_stride(image));
    return RGB((row[x] >> 16) & 0xFF, (row[x] >> 8) & 0xFF, row[x] & 0xFF);
  }
};

// The share of pixels in which two pictures of the same size differ.
double Difference(const Picture& a, const Picture& b) {
  // Pictures of different sizes count as differing everywhere.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 1.0;
  long differing = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) differing += a.At(x, y) != b.At(x, y);
  // A share from 0 to 1. At 240 x 320 (76,800 pixels), Shoot's limit of 0.001 allows at most 76
  // differing pixels.
  return double(differing) / (double(a.Width()) * a.Height());
}

std::string ShotPath(const std::string& name) {
  std::filesystem::path dir = T7_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// Writes what the device window shows and what the window system composed, and checks they agree.
void Shoot(HWND anyWindow, const std::string& name) {
  // Two files per shot: name.png from the device window and name_composed.png from the window
  // system's own composition.
  const std::string shown = ShotPath(name);
  const std::string composed = ShotPath(name + "_composed");
  ASSERT_TRUE(SaveDisplayedImage(anyWindow, shown));
  ASSERT_TRUE(SaveScreenImage(composed));
  EXPECT_LT(Difference(Picture(shown), Picture(composed)), 0.001) << shown;
}

class DeviceScreenDisplay : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    if (!DisplayPresent()) GTEST_SKIP() << "needs a display: run it under xvfb-run";
    // The virtual display has no sound card: SDL's silent device stands in for one.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    DisplaySettings settings = HandheldDisplay(width_, height_);
    settings.backend = BackendKind::Sdl;
    settings.title = "FerranoQL7 " + Size();
    ASSERT_TRUE(settings.deviceScreen);
    ASSERT_TRUE(Initialise(settings));
    // Reset so keys and paints recorded by an earlier test do not count in this one.
    Painted() = PaintedLog{};
  }
  void TearDown() override {
    // Cleared before shutdown, so no handler that captured a finished test's locals stays
    // installed.
    SetScreenCloseHandler(nullptr);
    if (IsInitialised()) Shutdown();
  }
  std::string Size() const { return std::to_string(width_) + "x" + std::to_string(height_); }
  const int width_ = GetParam().first;
  const int height_ = GetParam().second;
  // scale_ is declared after width_ and is initialised after it, so it can read the width: 2 for
  // the 480-wide layout, otherwise 1.
  const int scale_ = width_ == 480 ? 2 : 1;
};

TEST_P(DeviceScreenDisplay, ShowsEveryWindowOfTheScreenInOneDeviceWindow) {
  ASSERT_EQ(ActiveBackend(), BackendKind::Sdl);
  EXPECT_EQ(SystemScale(), scale_);
  HWND main = CreatePainted("Main", WS_POPUP | WS_VISIBLE, kMainColour, 0, 0, width_, height_);
  HWND order = CreatePainted("Order", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VSCROLL | WS_VISIBLE, kOrderColour,
                             width_ / 8, height_ / 5, width_ * 3 / 4, height_ / 3);
  SCROLLINFO info;
  // A range of 0–99 with a 20 page at position 30 gives the order window's scroll bar a thumb away
  // from both ends.
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = 99;
  info.nPage = 20;
  info.nPos = 30;
  SetScrollInfo(order, SB_VERT, &info, 1);
  HWND combo = CreateWindowEx(0, WC_COMBOBOX, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 4 * scale_, 4 * scale_,
                              width_ / 2, 24 * scale_ * 5, order, ControlId(7), nullptr, nullptr);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Table 12"));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  // Dispatching the pending messages lets every window paint before the shot is taken.
  DispatchPending();

  Shoot(main, "device_screen_" + Size());
  {
    Picture shown(ShotPath("device_screen_" + Size()));
    ASSERT_EQ(shown.Width(), width_);
    ASSERT_EQ(shown.Height(), height_);
    RECT orderRect;
    GetWindowRect(order, &orderRect);
    // At 240 x 320 the order window starts at x = 30, y = 64, so (4, 32) can only be the main
    // window. The next point sits a third of the way into the order window, clear of its scroll
    // bar on the right.
    EXPECT_EQ(shown.At(4, height_ / 10), kMainColour);  // the main window around the other
    EXPECT_EQ(shown.At(orderRect.left + orderRect.Width() / 3, orderRect.bottom - 6 * scale_), kOrderColour);
    EXPECT_EQ(shown.At(width_ / 2, height_ - 4), GetSysColor(COLOR_BTNFACE));  // the task bar at the foot
    EXPECT_EQ(shown.At(orderRect.left + 8, orderRect.top + 8 * scale_), GetSysColor(COLOR_ACTIVECAPTION));
  }

  // A message box over both, composed in the same window; Enter answers it through the device window's keys.
  SHFullScreen(main, SHFS_HIDETASKBAR);
  bool boxShown = false;
  struct TimerState {
    HWND main;
    std::string name;
    bool* boxShown;
  };
  // Static because the timer callback is a captureless lambda and cannot capture; it reaches the
  // test's window, name and flag through this.
  static TimerState state;
  state = TimerState{main, "device_screen_" + Size() + "_message", &boxShown};
  // Fires once, 100 ms in, while MessageBox runs its own loop. It checks that the box exists,
  // shoots it, and pushes Enter, which answers the box with IDYES.
  SetTimer(main, 1, 100, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    HWND box = FindWindow(WC_MESSAGEBOX, nullptr);
    *state.boxShown = box != nullptr;
    if (!box) return;
    Shoot(state.main, state.name);
    Picture shown(ShotPath(state.name));
    RECT r;
    GetWindowRect(box, &r);
    EXPECT_EQ(shown.At(r.left + 8, r.top + 8), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(shown.At(4, 4), kMainColour);
    PushKey(SDLK_RETURN);
  });
  const int answer = MessageBox(main, u"There was a bill printed to this order. Do you want to continue or start "
                            u"synchronization. Continue?", u"Message", MB_YESNO | MB_ICONQUESTION);
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(answer, IDYES);
  Shoot(main, "device_screen_" + Size() + "_after");
  // With the box gone and the task bar hidden by SHFullScreen, the foot of the screen now shows
  // the main colour.
  EXPECT_EQ(Picture(ShotPath("device_screen_" + Size() + "_after")).At(width_ / 2, height_ - 4), kMainColour);
}

TEST_P(DeviceScreenDisplay, DesktopKeysReachTheProgramAsTheDevicesKeys) {
  HWND main = CreatePainted("Main", WS_POPUP | WS_VISIBLE, kMainColour, 0, 0, width_, height_);
  SetActiveWindow(main);
  SetFocus(main);
  for (SDL_Keycode key : {SDLK_F1, SDLK_F5, SDLK_F8, SDLK_F12, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_F6, SDLK_RETURN,
                          SDLK_UP, SDLK_a, SDLK_7}) {
    PushKey(key);
  }
  // F1, F5, F8 and F12 arrive as 0xC1, 0xC5, 0xC6 and 0xCA; Page Up and F6 both arrive as VK_F6,
  // and Page Down as VK_F7. Return, Up, letters and digits pass through unchanged.
  const std::vector<UINT> expected{0xC1, 0xC5, 0xC6, 0xCA, VK_F6, VK_F7, VK_F6, VK_RETURN, VK_UP, 'A', '7'};
  EXPECT_TRUE(PumpUntil([&] { return Painted().keys.size() >= expected.size(); }));
  EXPECT_EQ(Painted().keys, expected);
}

TEST_P(DeviceScreenDisplay, ClosingTheDeviceWindowAsksTheProgramToEnd) {
  CreatePainted("Main", WS_POPUP | WS_VISIBLE, kMainColour, 0, 0, width_, height_);
  bool asked = false;
  SetScreenCloseHandler([&] { asked = true; });
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  // The close event names window id 1; the handler set above must run once the loop picks it up.
  e.window.windowID = 1;
  SDL_PushEvent(&e);
  EXPECT_TRUE(PumpUntil([&] { return asked; }));

  // Without a handler of its own the program gets a quit request.
  SetScreenCloseHandler(nullptr);
  // The same event is pushed again. PeekMessage then drains the queue on each pump until a WM_QUIT
  // shows up.
  SDL_PushEvent(&e);
  MSG msg;
  bool quit = false;
  EXPECT_TRUE(PumpUntil([&] {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
    return quit;
  }));
}

TEST_P(DeviceScreenDisplay, MessageBeepsSoundAsTonesFromAnyThread) {
  ClearRecordedCalls();
  // The beeps come from a thread that is not pumping messages. The test then pumps on its own
  // thread until two "Tone" calls are recorded, whose first arguments must be 1320 and then 880.
  std::thread beeper([] {
    MessageBeep(MB_ICONASTERISK);
    MessageBeep(MB_ICONEXCLAMATION);
  });
  beeper.join();
  auto tones = [] {
    std::vector<long long> frequencies;
    for (const RecordedCall& call : RecordedCalls())
      if (call.name == "Tone") frequencies.push_back(call.args.at(0));
    return frequencies;
  };
  EXPECT_TRUE(PumpUntil([&] { return tones().size() >= 2; }));
  EXPECT_EQ(tones(), (std::vector<long long>{1320, 880}));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, DeviceScreenDisplay,
                         ::testing::Values(std::make_pair(240, 320), std::make_pair(480, 640)),
                         [](const auto& info) {
                           // Names each instance after its size, such as "240x320", matching the
                           // Size() used in the shot names.
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
