// A handheld order screen for the tests of the menu grid and the order lists: the window system headless at one of
// the two layouts and colour depths, a session with a menu read from menu files, and a full-screen parent that
// reflects its controls' notifications and paints a menu panel.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/FRQCheckListCtrl.h"
#include "client/controls/OrderMenuPanel.h"
#include "client/core/OrderModel.h"
#include "client/core/WaiterSession.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"

namespace c2test {

struct Screen {
  int width;
  int height;
  int bitsPerPixel;
  const char* name;  // for screenshot file names
};
inline constexpr Screen kHighRes32{480, 640, 32, "480x640_32bpp"};
inline constexpr Screen kHighRes16{480, 640, 16, "480x640_16bpp"};
inline constexpr Screen kNormal32{240, 320, 32, "240x320_32bpp"};
inline constexpr Screen kNormal16{240, 320, 16, "240x320_16bpp"};

// Menu file records as the order server writes them (MENU7.TXT, MODI7.TXT, MODSC7.TXT).
struct Dish {
  int id;
  std::string name;
  char type = 'F';  // T folder, F dish, L dish whose scheme has a mandatory group
  int parent = 0;
  int scheme = 0;
  std::string code = "";
  int price = 250;
  int digits = 1;
  bool combo = false;
  int picture = 0;
};
struct Modifier {
  int id;
  int group;  // 0 for a group's own record
  std::string name;
  int scheme = 0;  // own scheme
};
struct Group {
  int group;
  int minimum;
  int maximum;
};
struct Scheme {
  int id;
  std::vector<Group> groups;
};
std::string MenuFile(const std::vector<Dish>& dishes);
std::string ModiFile(const std::vector<Modifier>& modifiers);
std::string SchemeFile(const std::vector<Scheme>& schemes);

// A session of its own (g_pSession) on a device root of its own, with the menu read from these records.
class MenuSession {
 public:
  MenuSession(const std::vector<Dish>& dishes, const std::vector<Modifier>& modifiers,
              const std::vector<Scheme>& schemes);
  ~MenuSession();
  CMenuModel& Menu() { return *session.m_pMenu; }
  CTableOrder& Order(int slot = 0);

  CWaiterSession session;

 private:
  std::filesystem::path root_;
};

// A new order line.
COrderItem Line(int kind, int menuId, const std::u16string& name, int quantity = 1000, int owner = 0);

// The screen and its parent window.
class OrderScreen {
 public:
  explicit OrderScreen(Screen screen);
  ~OrderScreen();

  // Painted into the parent at every paint.
  CMenuButtonPanel* panel = nullptr;
  // Sees the parent's messages first; true when it handled one.
  std::function<bool(gui::UINT msg, gui::WPARAM, gui::LPARAM, gui::LRESULT& result)> handler;

  // Writes a window as the screen shows it into the build folder's screens/ and answers the path.
  std::string Screenshot(gui::HWND hwnd, const std::string& name);

  Screen screen;
  gui::test::Driver driver;
  gui::HWND parent = nullptr;

 private:
  static constexpr int kEnglishSlot = 12;
  int languageSlot_ = 0;
};

// The order dialog as the order list sees it: it owns a menu panel and writes down what the list asks.
class FakeOrderDialog : public COrderListOwner {
 public:
  bool CheckComponents() override {
    ++checks;
    return componentsPass;
  }
  bool PopLevelsOfKinds(const int* kinds, bool) override;
  void CloseModifierLevel(bool* done, bool skipNext) override {
    closes.push_back(skipNext);
    *done = true;
  }
  void RedrawPanel() override { ++redraws; }
  COrderMenuPanel& MenuPanel() override { return panel; }

  COrderMenuPanel panel;
  bool componentsPass = true;
  int checks = 0;
  int pops = 0;
  int redraws = 0;
  std::vector<bool> closes;
};

// Kinds and item identifiers of the visible cells, in order.
struct ShownCell {
  int kind;
  int id;
  bool operator==(const ShownCell&) const = default;
};
std::vector<ShownCell> Shown(const COrderMenuPanel& panel);

}  // namespace c2test
