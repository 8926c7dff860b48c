// Puts the order server's window on a display through SDL2 (a virtual one under xvfb-run), reads both pages back
// from the display and writes them as PNG into the build folder; fails when the display does not show what the
// window system drew.
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/forms/Forms.h"
#include "platform/os/Registry.h"
#include "platform/os/TempDir.h"
#include "server/app/MainFormView.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"

namespace {

// There are ten rounds of message processing with 20 ms pauses, about 200 ms in all, for the
// display to catch up with what was drawn.
void Settle() {
  for (int i = 0; i < 10; ++i) {
    forms::Application::Instance().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The point is converted from client to screen coordinates before the pointer down and up events
// are injected at it.
void Tap(gui::HWND hwnd, int x, int y) {
  gui::POINT p{x, y};
  gui::ClientToScreen(hwnd, &p);
  gui::InjectPointerDown(p.x, p.y);
  gui::InjectPointerUp(p.x, p.y);
  Settle();
}

void Type(const std::u16string& text) {
  // Each UTF-16 code unit is injected as one character, and the display settles once at the end.
  for (char16_t c : text) gui::InjectCharacter(c);
  Settle();
}

// The share of pixels that differ between what the display shows and what the window system drew.
double Difference(const std::string& shownPng, const std::string& drawnPng) {
  cairo_surface_t* a = cairo_image_surface_create_from_png(shownPng.c_str());
  cairo_surface_t* b = cairo_image_surface_create_from_png(drawnPng.c_str());
  // The result starts at 1.0, so an unreadable PNG, an empty image, or a drawing smaller than the
  // shown image counts as every pixel differing and fails the check.
  double result = 1.0;
  int w = cairo_image_surface_get_width(a);
  int h = cairo_image_surface_get_height(a);
  int bw = cairo_image_surface_get_width(b);
  int bh = cairo_image_surface_get_height(b);
  if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS && w > 0 &&
      h > 0 && bw >= w && bh >= h) {
    // The display shows the client area, the drawing has the frame around it: line the client areas up.
    int frame = gui::GetSystemMetrics(gui::SM_CXDLGFRAME);
    // Example: with a frame of 4 and a caption of 20, shown pixel (x, y) is compared with drawn
    // pixel (x + 4, y + 24).
    int top = frame + gui::GetSystemMetrics(gui::SM_CYCAPTION);
    long differing = 0;
    for (int y = 0; y < h && y + top < bh; ++y) {
      const auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
      const auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) +
                                                               (y + top) * cairo_image_surface_get_stride(b));
      for (int x = 0; x < w && x + frame < bw; ++x) {
        // The mask keeps only the low 24 bits, the colour channels of cairo's 32-bit pixels, so
        // the top byte never counts as a difference.
        if ((ra[x] & 0xFFFFFF) != (rb[x + frame] & 0xFFFFFF)) differing++;
      }
    }
    // Example: 300 differing pixels in a 1000 by 500 image give 0.0006, which passes the 0.001
    // threshold.
    result = double(differing) / (double(w) * h);
  }
  // Both surfaces are destroyed on every path, including when loading failed.
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
  return result;
}

bool Shot(gui::HWND window, const std::filesystem::path& dir, const std::string& name) {
  std::string shown = (dir / (name + ".png")).string();
  std::string drawn = (dir / (name + "_drawn.png")).string();
  // name.png is what the display shows and name_drawn.png is what the window system drew; if
  // either cannot be saved, the page fails.
  if (!gui::SaveDisplayedImage(window, shown) || !gui::SaveWindowImage(window, drawn)) {
    std::fprintf(stderr, "could not save %s\n", shown.c_str());
    return false;
  }
  double diff = Difference(shown, drawn);
  std::printf("%s: %.4f of the pixels differ from the drawing\n", shown.c_str(), diff);
  // Fewer than one pixel in a thousand may differ.
  return diff < 0.001;
}

}  // namespace

int main() {
  TempDir scratch;
  ResetSettings();
  os::SetRegistryFile(scratch.File("Registry.reg"));
  InitLog(scratch.File("WBX7.LOG"));
  // The grid shows this address on the information page.
  g_VQ7SERV.sServIP = "127.0.0.1";

  gui::DisplaySettings settings;
  settings.backend = gui::BackendKind::Sdl;
  // Initialise fails without a display, and the program then ends with code 1.
  if (!forms::Application::Instance().Initialise(settings)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  TMainFormServices services;
  services.WindowExists = [](const std::string&) { return true; };
  TKestrelMain form(services);
  TMainFormView view(form);
  form.FormCreate();
  view.Form().Show();
  // The window starts minimised, so it is shown and restored as a user would do it before anything
  // is captured.
  view.Form().SetWindowState(forms::WindowState::Normal);
  Settle();

  std::filesystem::path dir = T7_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  gui::HWND window = view.Form().Handle();
  bool ok = Shot(window, dir, "server_window_information");

  gui::RECT tab = view.Pages().TabRect(1);
  Tap(view.Pages().Handle(), (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  Type(u"plumbot");
  // The earlier result is ANDed in after the call, so every page is still captured while any one
  // failure is kept.
  ok = Shot(window, dir, "server_window_configuration_locked") && ok;
  // Enter is sent as a separate press and release.
  gui::InjectKey(gui::VK_RETURN, true);
  gui::InjectKey(gui::VK_RETURN, false);
  Settle();
  ok = Shot(window, dir, "server_window_configuration_unlocked") && ok;
  // The pixel comparison cannot tell whether the page unlocked, so the port edit's enabled state
  // is checked as well.
  if (!view.TxtPort().Enabled()) {
    std::fprintf(stderr, "the password did not unlock the page\n");
    ok = false;
  }
  CloseLog();
  os::SetRegistryFile("");
  return ok ? 0 : 1;
}
