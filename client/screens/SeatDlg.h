// The seat dialog: the waiter's work with the seats and the courses of one table order, on four pages under a bar of
// page buttons: choosing the current seat, the order's lines with their seats, adding and closing seats (which go to
// the server at once), and the order's course separators with the blocks between them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/controls/BitmapSkinButton.h"
#include "client/controls/EditBox.h"
#include "client/controls/FRQBmpBtn.h"
#include "client/controls/FRQCourcesComboCtrl.h"
#include "client/controls/FRQOpenedSeatsListCtrl.h"
#include "client/controls/FRQPacketListCtrl.h"
#include "client/controls/FRQPreviewOrderListCtrl.h"
#include "client/controls/FRQSeatsListCtrl.h"
#include "client/controls/MenuButtonPanel.h"
#include "client/controls/StaticLabel.h"
#include "client/screens/ScreenShell.h"
#include "platform/gui/WindowImpl.h"

class CTableOrder;

class CSeatDlg : public CScreenShell, public CSeatListOwner {
 public:
  static constexpr int kTemplate = 201;
  static constexpr int kLabelMax = 4;        // characters of a seat label
  static constexpr int kLabelEditorSeats = 10;  // from this many seats on, new seats get numbers only

  // Pages.
  enum Mode : int { kModeSeats = 1, kModePreview = 2, kModeOpened = 3, kModeCourses = 4 };

  // Controls and commands.
  enum : gui::UINT {
    kTitle = 4000, kSeatsPage = 4001, kSeatCaption = 4002, kSeatsList = 4003, kPreviewList = 4004,
    kPreviewPage = 4006, kClose = 4007, kTopHidden1 = 4009, kTopHidden2 = 4010, kOpenedPage = 4011,
    kAddSeat = 4012, kCloseSeat = 4013, kLabelEdit = 4014, kDeleteChar = 4015, kClearLabel = 4016,
    kOpenedList = 4017, kKeyboard = 4018, kCoursesPage = 4019, kCourseCombo = 4020, kGroupList = 4021,
    kAddSeparator = 4022, kRemoveSeparator = 4023, kLineUp = 4024, kLineDown = 4025, kFirstLine = 4026,
    kLastLine = 4027,
  };

  CSeatDlg() : CScreenShell(kReflectDrawItem | kReflectMeasureItem | kReflectNotify) {}
  ~CSeatDlg() override;

  // The order the dialog works on; false (and nothing kept) for none. Call before Run.
  bool SetOrder(CTableOrder* order);
  // Runs modally over the owner until the close button: 0, or -1 when no order was given.
  gui::INT_PTR Run(gui::HWND owner) { return DoModal(owner, kTemplate); }

  // Builds the page of the mode (1 to 4).
  void SetMode(int mode);
  int GetMode() const { return m_Mode; }
  // The current-seat label shows "Seat: " and the seat's label.
  void SetSeatCaption(int seat) override;

  // The page buttons' bar, for hit tests and pictures.
  const CMenuButtonPanel& TopBar() const { return m_TopBar; }
  CFRQSeatsListCtrl* SeatsList() const { return m_Seats.get(); }
  CFRQPreviewOrderListCtrl* PreviewList() const { return m_Preview.get(); }
  CFRQOpenedSeatsListCtrl* OpenedList() const { return m_Opened.get(); }
  CFRQCourcesComboCtrl* CourseCombo() const { return m_Courses.get(); }
  CFRQPacketListCtrl* GroupList() const { return m_Groups.get(); }
  CEditBox* LabelEdit() const { return m_LabelEdit.get(); }

  // Where a course separator goes: the index of the line it follows (the last line of the selected block, or of
  // the last block when none is selected; without blocks, the last line the server holds).
  int SeparatorInsertAfter() const;

 private:
  void OnInitDialog() override;
  void OnActivate(gui::WPARAM wParam) override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  void OnChildPress(gui::UINT id);
  void OnLButtonDown(gui::WPARAM wParam, gui::LPARAM lParam) override;
  void OnLButtonUp(gui::WPARAM wParam, gui::LPARAM lParam) override;
  bool OnSetFocus(gui::WPARAM wParam) override;
  bool OnScreenMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;
  void OnPaint() override;
  void OnTimer(gui::UINT_PTR id) override;
  gui::LRESULT OnStaticColour(gui::HDC hdc, gui::HWND control) override;
  void OnDestroy() override;

  void CreateTopBar();
  void CreateControls();
  CBitmapSkinButton& AddSkinButton(gui::UINT id, int left, int top, int width, int height, gui::UINT pressed,
                                   gui::UINT normal);
  CBitmapSkinButton* SkinButton(gui::UINT id) const;
  void Show(gui::UINT id, bool visible);
  void ShowKeyboardForLabel();
  void HideKeyboardShowClose();
  void ShowLabelEditor();

  void LeaveLabelEdit();
  void AddSeat();
  void CloseSeat();
  void ShowError(const std::u16string& text);
  void AddSeparator();
  void RemoveSeparator();
  void ScrollCurrentList(gui::UINT command);
  gui::HWND CurrentList() const;

  gui::RECT m_Rect{};
  CMenuButtonPanel m_TopBar;
  std::unique_ptr<CStaticLabel> m_Title;
  std::unique_ptr<CStaticLabel> m_Caption;
  std::unique_ptr<CFRQBmpBtn> m_CloseButton;
  std::vector<std::unique_ptr<CBitmapSkinButton>> m_Buttons;  // 4012, 4013, 4016, 4018, 4022-4027
  std::unique_ptr<CEditBox> m_LabelEdit;
  std::unique_ptr<CFRQSeatsListCtrl> m_Seats;
  std::unique_ptr<CFRQPreviewOrderListCtrl> m_Preview;
  std::unique_ptr<CFRQOpenedSeatsListCtrl> m_Opened;
  std::unique_ptr<CFRQCourcesComboCtrl> m_Courses;
  std::unique_ptr<CFRQPacketListCtrl> m_Groups;
  CTableOrder* m_pOrder = nullptr;
  int m_Mode = kModeSeats;
  bool m_bReady = false;
  gui::UINT m_Repeating = 0;  // the scroll button held down, which repeats its scroll
};
