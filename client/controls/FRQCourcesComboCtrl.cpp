// The course picker of the seat dialog.
#include "client/controls/FRQCourcesComboCtrl.h"

#include <algorithm>

#include "client/controls/FRQComboBox.h"
#include "client/controls/WindowClasses.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"

using namespace gui;

namespace {

constexpr DWORD kCourseComboStyle = 0x50A00003;  // child, visible, border, vertical scroll, drop-down list
constexpr std::size_t kNameLength = 256;

}  // namespace

CFRQCourcesComboCtrl::CFRQCourcesComboCtrl(HWND parent, UINT id, int left, int top, int width, int height,
                                           CTableOrder* order, int fontHeight, int fontWeight)
    : order_(order), parent_(parent), id_(id) {
  font_ = CreateFontedControl(*this, g_wcFRQCourcesComboCtrl, parent, id, left, top, width, height,
                              kCourseComboStyle, fontHeight, fontWeight);
}

CFRQCourcesComboCtrl::~CFRQCourcesComboCtrl() { DestroyFontedControl(*this, font_); }

// Button-up is passed to the parent as a notification carrying this control's id; the message
// itself still reaches the combo box.
BOOL CFRQCourcesComboCtrl::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&, DWORD) {
  if (msg == WM_LBUTTONUP) NotifyParent(parent_, WM_LBUTTONUP, id_);
  return 0;  // the combo box's own processing continues
}

// A null order hides no course. Otherwise every line is scanned for a separator whose menuId is
// the course's ident.
bool CFRQCourcesComboCtrl::OrderHasSeparatorFor(int courseId) const {
  if (!order_) return false;
  return std::any_of(order_->lines.begin(), order_->lines.end(), [courseId](const COrderItem& line) {
    return line.kind == kItemSeparator && line.menuId == courseId;
  });
}

// The list and entries_ are cleared together and refilled in step, so list index i always maps to
// entries_[i].
void CFRQCourcesComboCtrl::Fill() {
  entries_.clear();
  SendMessage(hwnd, CB_RESETCONTENT, 0, 0);
  SetWindowText(hwnd, u"");
  InvalidateRect(hwnd, nullptr, 1);
  // Without a session the list stays empty and nothing is selected.
  if (!g_pSession) return;
  for (const CourseRecord& course : g_pSession->m_Courses) {
    if (OrderHasSeparatorFor(course.ident)) continue;
    std::u16string name = Utf8ToWide(course.name);
    if (name.size() > kNameLength) name.resize(kNameLength);
    // Each insert goes at position entries_.size(), so skipped courses leave no gaps. Example:
    // courses A, B, C where B already has a separator gives A at 0 and C at 1.
    const auto index = SendMessage(hwnd, CB_INSERTSTRING, WPARAM(entries_.size()), reinterpret_cast<LPARAM>(name.c_str()));
    // Both the item data and entries_ point at the session's own course records.
    SendMessage(hwnd, CB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(&course));
    entries_.push_back(&course);
  }
  if (!entries_.empty()) SendMessage(hwnd, CB_SETCURSEL, 0, 0);
}

const CourseRecord* CFRQCourcesComboCtrl::GetSelectedCourse() const {
  const auto selected = SendMessage(hwnd, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is selected; that and any index past entries_ give null.
  if (selected < 0 || selected >= LRESULT(entries_.size())) return nullptr;
  return entries_[std::size_t(selected)];
}
