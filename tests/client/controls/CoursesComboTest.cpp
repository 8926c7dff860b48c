// The seat dialog's course picker offers only the courses the order has no separator for.
#include <gtest/gtest.h>

#include <cstring>

#include "ControlsTestSupport.h"
#include "client/controls/FRQCourcesComboCtrl.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"

using namespace gui;
using controlstest::ControlScreen;

namespace {

// Each test gets a fresh session holding three courses with idents 1, 2 and 3, in that order.
class CoursesComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pSession = new CWaiterSession;
    int id = 1;
    // The third name is non-ASCII, so it also checks that names reach the combo's UTF-16 entries
    // intact.
    for (const char* name : {"Starters", "Main course", "Десерт"}) {
      CourseRecord course;
      course.ident = id++;
      std::strncpy(course.name, name, sizeof(course.name) - 1);
      g_pSession->m_Courses.push_back(course);
    }
  }
  void TearDown() override {
    delete g_pSession;
    g_pSession = nullptr;
  }
  // A separator line whose menuId is a course ident marks that course as used in the order.
  void AddSeparator(int course) {
    COrderItem line;
    line.kind = kItemSeparator;
    line.menuId = course;
    order.lines.push_back(line);
  }
  // Reads entry i through CB_GETLBTEXT into a 64-character buffer.
  std::u16string Entry(int i) {
    char16_t text[64] = {};
    SendMessage(combo.hwnd, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    return text;
  }

  ControlScreen screen{controlstest::kHighRes};
  CTableOrder order;
  // The parent is the screen's logging window, and 4020 is the id checked in
  // ReleaseIsToldToTheParent.
  CFRQCourcesComboCtrl combo{screen.parent, 4020, 10, 10, 200, 500, &order, 28, 400};
};

TEST_F(CoursesComboTest, UsedCoursesAreLeftOutAndTheFirstIsSelected) {
  // Using course 2 leaves courses 1 and 3, so entry 0 is "Starters" and the selection is ident 1.
  AddSeparator(2);
  combo.Fill();
  ASSERT_EQ(combo.Count(), 2);
  EXPECT_EQ(Entry(0), u"Starters");
  EXPECT_EQ(Entry(1), u"Десерт");
  ASSERT_NE(combo.GetSelectedCourse(), nullptr);
  EXPECT_EQ(combo.GetSelectedCourse()->ident, 1);
}

TEST_F(CoursesComboTest, OrderWithEveryCourseGivesAnEmptyListAndNoSelection) {
  // Fills once with an empty order, then refills, so the test also shows that a refill drops the
  // earlier entries.
  combo.Fill();
  for (int course : {1, 2, 3}) AddSeparator(course);
  combo.Fill();
  EXPECT_EQ(combo.Count(), 0);
  EXPECT_EQ(SendMessage(combo.hwnd, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(combo.GetSelectedCourse(), nullptr);
}

TEST_F(CoursesComboTest, ReleaseIsToldToTheParent) {
  combo.Fill();
  screen.ClearLog();
  // The release at (5, 5) should reach the parent once, with wParam carrying the control's id.
  SendMessage(combo.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  const auto ups = screen.Of(WM_LBUTTONUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].wParam, 4020u);
}

}  // namespace
