// Window objects: classes based on system classes registered once, reflected owner drawing at 0x202B, reflected
// messages a control leaves alone, subclassing, and dialogs run through an object.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/TestDriver.h"

using namespace gui;

namespace {

// Superclass record for WC_BUTTON; the first Create sets registered and baseProc, and SetUp resets
// registered for each test.
SuperclassInfo g_skinButton{u"SkinButtonForTest", WC_BUTTON};

// A button that draws itself through the reflected owner-draw message, as the handheld's picture buttons do.
class SkinButton : public WindowImpl, public OwnerDrawHandler<SkinButton> {
 public:
  // Records every message, counts taps, claims WM_DESTROY with result 0, and leaves the rest to
  // HandleOwnerDraw, whose return says whether it was handled.
  BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) override {
    messages.push_back(msg);
    if (msg == WM_LBUTTONDOWN) taps++;
    if (msg == WM_DESTROY) {
      result = 0;
      return 1;
    }
    return HandleOwnerDraw(msg, wParam, lParam, result);
  }
  void DrawItem(DRAWITEMSTRUCT* dis) {
    drawn++;
    // ODS_SELECTED while pressed picks the blue fill; otherwise 0xFFF4E6 is used, which the pixel
    // checks read back.
    selected = (dis->itemState & ODS_SELECTED) != 0;
    HBRUSH b = CreateSolidBrush(selected ? RGB(0, 0, 255) : 0xFFF4E6);
    FillRect(dis->hDC, &dis->rcItem, b);
    DeleteObject(b);
  }
  // Counts final-message calls; the destroy test expects exactly one.
  void OnFinalMessage(HWND) override { finalCalls++; }
  std::vector<UINT> messages;
  int drawn = 0;
  int taps = 0;
  int finalCalls = 0;
  bool selected = false;
};

class WindowObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::Log().clear();
    // Forces registration again in the new window system.
    g_skinButton.registered = false;  // a fresh window system has no classes yet
    parent = guitest::CreateRecorder(0, 0, 300, 300);
  }
  test::Driver driver;
  HWND parent = nullptr;
};

TEST_F(WindowObjectsTest, ClassIsRegisteredOnceHoweverManyControlsUseIt) {
  SkinButton a;
  SkinButton b;
  ASSERT_NE(a.Create(g_skinButton, parent, RECT{0, 0, 50, 20}, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 1), nullptr);
  ASSERT_TRUE(g_skinButton.registered);
  // baseProc is the button class's own procedure, and a second Create leaves it unchanged.
  WNDPROC base = g_skinButton.baseProc;
  ASSERT_NE(b.Create(g_skinButton, parent, RECT{0, 30, 50, 50}, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 2), nullptr);
  EXPECT_EQ(g_skinButton.baseProc, base);
  EXPECT_EQ(ClassNameOf(a.hwnd), u"SkinButtonForTest");
  WNDCLASS buttonClass;
  GetClassInfo(nullptr, WC_BUTTON, &buttonClass);
  EXPECT_EQ(base, buttonClass.lpfnWndProc);
}

TEST_F(WindowObjectsTest, ParentReflectsOwnerDrawingToTheControlAt0x202B) {
  SkinButton button;
  button.Create(g_skinButton, parent, RECT{10, 10, 60, 40}, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 7);
  driver.Pump();
  EXPECT_GE(button.drawn, 1);
  // The reflected owner-draw message reached the object itself.
  EXPECT_NE(std::find(button.messages.begin(), button.messages.end(), 0x202Bu), button.messages.end());
  EXPECT_EQ(driver.Pixel(button.hwnd, 5, 5), 0xFFF4E6u);
  // A press without a release draws the selected state; the release clears it and leaves one
  // counted button-down.
  driver.Press(button.hwnd, 5, 5);
  EXPECT_TRUE(button.selected);
  EXPECT_EQ(driver.Pixel(button.hwnd, 5, 5), RGB(0, 0, 255));
  driver.Release(button.hwnd, 5, 5);
  EXPECT_FALSE(button.selected);
  EXPECT_EQ(button.taps, 1);
}

TEST_F(WindowObjectsTest, ReflectedCommandTheControlLeavesAloneGoesToTheDefaultProcedure) {
  SkinButton button;
  button.Create(g_skinButton, parent, RECT{10, 10, 60, 40}, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 7);
  driver.TapCentre(button.hwnd);
  EXPECT_NE(std::find(button.messages.begin(), button.messages.end(), OCM_COMMAND), button.messages.end());
  // An OCM_ message the object leaves alone gets the same result as the default procedure gives
  // for the matching WM_ message.
  EXPECT_EQ(DefaultReflectionHandler(button.hwnd, OCM_CTLCOLORBTN, 0, 0),
            DefWindowProc(button.hwnd, WM_CTLCOLORBTN, 0, 0));
}

TEST_F(WindowObjectsTest, DestroyIsHandledByTheObjectAndTheFinalMessageComesLast) {
  SkinButton button;
  button.Create(g_skinButton, parent, RECT{10, 10, 60, 40}, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 7);
  HWND h = button.hwnd;
  // After destruction the object gets one final call and drops its handle, and WM_NCDESTROY is the
  // last message it saw.
  DestroyWindow(h);
  EXPECT_EQ(button.finalCalls, 1);
  EXPECT_EQ(button.hwnd, nullptr);
  EXPECT_EQ(button.messages.back(), WM_NCDESTROY);
}

TEST_F(WindowObjectsTest, SubclassingSeesMessagesFirstAndPassesTheRestOn) {
  class Hook : public WindowImpl {
   public:
    BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& result, DWORD) override {
      // Returning 0 passes the message on to the button's own procedure, so the release is counted
      // yet the button still clicks.
      if (msg != WM_LBUTTONUP) return 0;
      ups++;
      result = 0;
      return 0;  // seen, and passed on
    }
    int ups = 0;
  } hook;
  HWND button = CreateWindowEx(0, WC_BUTTON, u"Go", WS_CHILD | WS_VISIBLE, 10, 10, 60, 30, parent, ControlId(3),
                               nullptr, nullptr);
  ASSERT_TRUE(hook.SubclassWindow(button));
  guitest::Log().clear();
  driver.TapCentre(button);
  EXPECT_EQ(hook.ups, 1);
  // The click still reaches the parent as a single WM_COMMAND.
  EXPECT_EQ(guitest::Filtered({WM_COMMAND}).size(), 1u);  // the button still clicked
  // Unsubclassing answers the handle the object was attached to.
  EXPECT_EQ(hook.UnsubclassWindow(), button);
}

TEST_F(WindowObjectsTest, DialogObjectRunsModallyFromATemplateNumber) {
  class Pad : public DialogImpl {
   public:
    BOOL ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT& result, DWORD) override {
      if (msg == WM_INITDIALOG) {
        initialised = true;
        // The dialog ends itself from its own timer; returning 1 with result 1 marks WM_INITDIALOG
        // as handled.
        SetTimer(hwnd, 1, 100, nullptr);
        result = 1;
        return 1;
      }
      if (msg == WM_TIMER) {
        KillTimer(hwnd, 1);
        // The end code -1 becomes the return value of DoModal.
        EndDialog(-1);
        return 1;
      }
      return 0;
    }
    bool initialised = false;
  } pad;
  // Set up before DoModal, which does not return until EndDialog; 100 matches the timer interval
  // so WM_TIMER can end the dialog.
  driver.ThenAdvance(100);
  EXPECT_EQ(pad.DoModal(parent, 201), -1);
  EXPECT_TRUE(pad.initialised);
  // The object drops its handle once the dialog is gone.
  EXPECT_EQ(pad.hwnd, nullptr);
}

}  // namespace
