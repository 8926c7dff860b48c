// A waiter in the seat dialog, opened from the order dialog's seats button: the seat new dishes get, and a course
// separator after the order's last group.
#include <algorithm>
#include <cstring>

#include "client/controls/ControlHelpers.h"
#include "client/controls/Layout.h"
#include "client/core/LocalFiles.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/SeatDlg.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TestDriver.h"
#include "tools/waiter/Screens.h"
#include "tools/waiter/Waiter.h"

using namespace gui;

namespace waiter {

namespace {

constexpr int kSeatForDishText = 121;  // "Set the selected seat for this dish?"

const CourseRecord* FindCourse(std::int32_t course) {
  const auto& courses = g_pSession->m_Courses;
  const auto found = std::find_if(courses.begin(), courses.end(), [course](const CourseRecord& c) {
    return c.ident == course;
  });
  return found == courses.end() ? nullptr : &*found;
}

std::u16string CourseName(const CourseRecord& course) {
  return Utf8ToWideString(std::string_view(course.name, strnlen(course.name, sizeof(course.name))));
}

bool HasSeparator(const CTableOrder& order, std::int32_t course) {
  return std::any_of(order.lines.begin(), order.lines.end(),
                     [course](const COrderItem& l) { return l.IsSeparator() && l.menuId == course; });
}

}  // namespace

void TWaiter::OpenSeatDialog() {
  TapOrderCommand(COrderDlg::kSeats);
  Until("the seat dialog", [] { return SeatScreen() != nullptr; });
}

void TWaiter::CloseSeatDialog() {
  script_.Do([this] { TapControl(driver_, SeatScreen(), int(CSeatDlg::kClose)); });
  Until("the order dialog after the seat dialog", [] { return OrderScreen() != nullptr; });
}

void TWaiter::ChooseSeat(int seat) {
  Say("takes the orders of seat " + std::to_string(seat));
  OpenSeatDialog();
  // The seat's row makes it the current seat; the dish the waiter was at keeps its own seat.
  script_.Do([this, seat] {
    if (!TapListRow(driver_, GetDlgItem(SeatScreen(), int(CSeatDlg::kSeatsList)), seat - 1))
      script_.Fail("the seat dialog lists no seat " + std::to_string(seat));
  });
  script_.WaitFor("seat " + std::to_string(seat) + " chosen", [this, seat] {
    if (HWND box = driver_.TopMessageBox()) {
      for (const MessageBoxRecord& b : driver_.MessageBoxes()) {
        if (b.hwnd != box || b.answer != 0) continue;
        if (b.text != GetString(kSeatForDishText)) {
          script_.Fail(name_ + " met a box in the seat dialog: " + WideToUtf8(b.text));
          return false;
        }
        boxes_.push_back(b.text);
        driver_.Answer(IDNO);
      }
      return false;
    }
    const CTableOrder* order = OrderInDialog();
    return SeatScreen() && order && order->currentSeat == seat - 1;
  });
  CloseSeatDialog();
  script_.Do([this, seat] { seat_ = seat; });
}

void TWaiter::AddCourse(std::int32_t course) {
  OpenSeatDialog();
  // The courses page: its button is the third of the bar, after two of the bar's buttons and their gaps.
  script_.Do([this] {
    const SIZE button = GetBitmapResourceSize(ByLayout(329u, 354u));
    driver_.Tap(SeatScreen(), 2 * button.cx + 3 + button.cx / 2, 1 + button.cy / 2);
  });
  Until("the courses page", [] { return SeatScreen() && IsWindowVisible(GetDlgItem(SeatScreen(), CSeatDlg::kCourseCombo)); });
  script_.Do([this, course] {
    const CourseRecord* found = FindCourse(course);
    const int index = found ? IndexOf(SeatScreen(), CSeatDlg::kCourseCombo, CourseName(*found)) : -1;
    if (index < 0) return script_.Fail("the seat dialog offers no course " + std::to_string(course));
    script_.Narrate(name_ + ": starts the course " + std::string(found->name) + (found->draft ? " (held back)" : ""));
    Choose(SeatScreen(), CSeatDlg::kCourseCombo, index);
  });
  script_.Do([this] { TapControl(driver_, SeatScreen(), int(CSeatDlg::kAddSeparator)); });
  Until("the course's separator", [course] {
    const CTableOrder* order = OrderInDialog();
    return SeatScreen() && order && HasSeparator(*order, course);
  });
  CloseSeatDialog();
  // Whether the course is held back is noted as the restaurant's data has it, not as the handheld was told.
  script_.Do([this, course] {
    const TRestaurantCourse* found = restaurant_.Course(course);
    if (!found) return script_.Fail("the restaurant has no course " + std::to_string(course));
    course_ = course;
    courseHeld_ = found->draft;
  });
}

}  // namespace waiter
