// The order screen of the tests: menu files, a session, a parent window that paints the menu panel.
#include "OrderScreenHost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>

#include <fstream>

#include "client/controls/Layout.h"
#include "client/core/Strings.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"

using namespace gui;

namespace c2test {

namespace {

// Joins the fields into one record: each field is followed by a newline, and the record ends with
// a carriage return. For example, {"1", "0"} gives "1\n0\n\r", and an empty list gives just "\r".
std::string Record(const std::vector<std::string>& fields) {
  std::string r;
  for (const std::string& f : fields) r += f + "\n";
  return r + "\r";
}

std::string N(int value) { return std::to_string(value); }

// The screen that ScreenProc reads its handler and panel from. The OrderScreen constructor sets it
// and the destructor clears it. A second OrderScreen replaces the first here, and destroying
// either one clears it.
OrderScreen* g_screen = nullptr;

// Messages are handled in a fixed order. The test's handler goes first and can swallow a message.
// Then child notifications are reflected back to the controls. Then WM_PAINT paints the panel, if
// one is set. Anything left goes to DefWindowProc. BeginPaint and EndPaint still run when no panel
// is set, so the invalid region is validated either way.
LRESULT ScreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  OrderScreen* screen = g_screen;
  if (screen && screen->handler && screen->handler(msg, wParam, lParam, result)) return result;
  if (ReflectNotifications(hwnd, msg, wParam, lParam, result)) return result;
  if (msg == WM_PAINT && screen) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (screen->panel) screen->panel->Paint(hdc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Registers the class only once per process. Every later OrderScreen finds it through GetClassInfo
// and skips registration.
void RegisterScreenClass() {
  WNDCLASS existing;
  if (GetClassInfo(nullptr, u"OrderScreenOfTests", &existing)) return;
  WNDCLASS wc;
  wc.lpfnWndProc = ScreenProc;
  wc.lpszClassName = u"OrderScreenOfTests";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClass(wc);
}

}  // namespace

// Writes one record per dish. The first field is a 1-based row number, and the second is "1" only
// on the last record. For example, two dishes give rows starting "1","0" and "2","1". No dishes
// give an empty file.
std::string MenuFile(const std::vector<Dish>& dishes) {
  std::string text;
  for (std::size_t i = 0; i < dishes.size(); ++i) {
    const Dish& d = dishes[i];
    text += Record({N(int(i) + 1), i + 1 == dishes.size() ? "1" : "0", N(d.id), d.name, N(d.price), d.code,
                    std::string(1, d.type), N(d.parent), N(d.scheme), N(d.picture), "0", "0", N(d.digits),
                    d.combo ? "1" : "0"});
  }
  return text;
}

// The fourth field is the inverse of the group: "0" for a group's own record (group 0) and "1" for
// an item inside a group.
std::string ModiFile(const std::vector<Modifier>& modifiers) {
  std::string text;
  for (std::size_t i = 0; i < modifiers.size(); ++i) {
    const Modifier& m = modifiers[i];
    text += Record({N(int(i) + 1), i + 1 == modifiers.size() ? "1" : "0", N(m.id), m.group ? "0" : "1", N(m.scheme),
                    "0", m.name, N(m.group), "50", "0", "0", "0", "0"});
  }
  return text;
}

// After the row number, the last-record flag, the id and a zero comes the group count, then five
// fields per group. For example, scheme 910 with {630, 0, 2} ends with "1", "630", "0", "2", "0",
// "0".
std::string SchemeFile(const std::vector<Scheme>& schemes) {
  std::string text;
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    const Scheme& s = schemes[i];
    std::vector<std::string> fields{N(int(i) + 1), i + 1 == schemes.size() ? "1" : "0", N(s.id), "0",
                                    N(int(s.groups.size()))};
    for (const Group& g : s.groups) {
      for (int v : {g.group, g.minimum, g.maximum, 0, 0}) fields.push_back(N(v));
    }
    text += Record(fields);
  }
  return text;
}

MenuSession::MenuSession(const std::vector<Dish>& dishes, const std::vector<Modifier>& modifiers,
                         const std::vector<Scheme>& schemes) {
  // Each test gets its own folder, named from the process id and the test name with every
  // non-alphanumeric character turned into '_'. Removing the folder first discards files left by
  // an earlier run with the same name.
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string safe;
  for (char c : test) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  root_ = std::filesystem::temp_directory_path() / ("controls2_" + std::to_string(::getpid()) + "_" + safe);
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  std::ofstream(root_ / "MENU7.TXT", std::ios::binary) << MenuFile(dishes);
  std::ofstream(root_ / "MODI7.TXT", std::ios::binary) << ModiFile(modifiers);
  std::ofstream(root_ / "MODSC7.TXT", std::ios::binary) << SchemeFile(schemes);
  // This uses EXPECT rather than ASSERT, so a failed load is reported but the session is still
  // built and installed.
  EXPECT_EQ(session.m_pMenu->LoadFilesFrom(root_.string() + "/"), 1);
  g_pSession = &session;
}

// The global session is cleared before the files go, so nothing is left pointing at this session.
MenuSession::~MenuSession() {
  g_pSession = nullptr;
  std::filesystem::remove_all(root_);
}

// The slot is not checked; it must name a table the session's list holds.
CTableOrder& MenuSession::Order(int slot) { return *session.m_pTables->At(slot); }

// The price is always 250. The name is cut to one less character than the name buffer holds.
COrderItem Line(int kind, int menuId, const std::u16string& name, int quantity, int owner) {
  COrderItem line;
  line.kind = kind;
  line.menuId = menuId;
  line.quantity = quantity;
  line.price = 250;
  line.owner = owner;
  for (std::size_t i = 0; i < name.size() && i + 1 < std::size(line.name); ++i) line.name[i] = name[i];
  return line;
}

// The layout and the English language slot are set before any window exists. g_screen is set
// before CreateWindowEx, so messages sent during creation already reach this screen.
OrderScreen::OrderScreen(Screen s)
    : screen(s), driver(s.width, s.height, s.bitsPerPixel, T7_SOURCE_DIR "/resources/bitmaps") {
  SetScreenLayout(s.width, s.height);
  languageSlot_ = GetLanguageSlot();
  SetLanguageSlot(kEnglishSlot);
  g_screen = this;
  RegisterScreenClass();
  parent = CreateWindowEx(0, u"OrderScreenOfTests", u"", WS_POPUP | WS_VISIBLE, 0, 0, s.width, s.height, nullptr,
                          nullptr, nullptr, nullptr);
  SetActiveWindow(parent);
  driver.Pump();
}

// A test may already have destroyed the parent, hence the IsWindow check. The language slot saved
// by the constructor is restored last.
OrderScreen::~OrderScreen() {
  if (IsWindow(parent)) DestroyWindow(parent);
  g_screen = nullptr;
  SetLanguageSlot(languageSlot_);
}

// The path is relative to the working directory. For example, "seats_list" on kHighRes32 gives
// "screens/seats_list_480x640_32bpp.png". Invalidating with erase and then pumping lets WM_PAINT
// repaint the window, panel included, before the pixels are saved.
std::string OrderScreen::Screenshot(HWND hwnd, const std::string& name) {
  std::filesystem::create_directories("screens");
  const std::string path = "screens/" + name + "_" + screen.name + ".png";
  InvalidateRect(hwnd, nullptr, 1);
  driver.Pump();
  driver.SavePng(hwnd, path);
  return path;
}

// kinds is a zero-terminated list. Top levels are popped while the top level's kind is in the
// list. pops counts calls, not levels. The result is true when at least one level went. The second
// argument is ignored.
bool FakeOrderDialog::PopLevelsOfKinds(const int* kinds, bool) {
  ++pops;
  bool popped = false;
  for (;;) {
    const int top = panel.TopLevelKind();
    bool listed = false;
    for (const int* k = kinds; *k; ++k) listed = listed || *k == top;
    if (!listed || panel.levels.empty()) return popped;
    panel.levels.pop_back();
    popped = true;
  }
}

// The id comes from the cell's menu item or modifier. A modifier overrides an item, and a cell
// with neither gets 0.
std::vector<ShownCell> Shown(const COrderMenuPanel& panel) {
  std::vector<ShownCell> out;
  for (const CMenuCell& cell : panel.cells) {
    if (!cell.visible) continue;
    int id = 0;
    if (const CMenuItem* item = cell.MenuItem()) id = item->ident;
    if (const CModifier* modifier = cell.Modifier()) id = modifier->ident;
    out.push_back(ShownCell{cell.kind, id});
  }
  return out;
}

}  // namespace c2test
