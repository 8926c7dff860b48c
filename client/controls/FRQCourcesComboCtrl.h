// The seat dialog's course picker: a drop-down list of the session's courses that the order has no separator for yet.
#pragma once

#include <vector>

#include "platform/gui/WindowImpl.h"

class CTableOrder;
struct CourseRecord;

class CFRQCourcesComboCtrl : public gui::WindowImpl {
 public:
  // Style 0x50A00003: child, visible, border, vertical scroll, drop-down list.
  CFRQCourcesComboCtrl(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, CTableOrder* order,
                       int fontHeight, int fontWeight);
  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;
  ~CFRQCourcesComboCtrl() override;

  // Lists the courses of the session that no separator line of the order names, and selects the first.
  void Fill();
  // The course of the selected entry, or null.
  const CourseRecord* GetSelectedCourse() const;
  int Count() const { return int(entries_.size()); }

 private:
  bool OrderHasSeparatorFor(int courseId) const;

  CTableOrder* order_ = nullptr;
  std::vector<const CourseRecord*> entries_;
  gui::HWND parent_ = nullptr;
  gui::UINT id_ = 0;
  gui::HFONT font_ = nullptr;
};
