// The new-order dialog's owner-drawn list of seat labels: one centred label per row, a tap selects.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/WindowImpl.h"

class CFRQEditSeatsListCtrl : public gui::WindowImpl, public gui::OwnerDrawHandler<CFRQEditSeatsListCtrl> {
 public:
  CFRQEditSeatsListCtrl(gui::HWND parent, gui::UINT id, int left, int top, int width, int height, int ownerValue);
  gui::BOOL ProcessWindowMessage(gui::HWND hwnd, gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam,
                                 gui::LRESULT& result, gui::DWORD mapId) override;
  ~CFRQEditSeatsListCtrl() override;

  // Shows one row per label of the owner's vector (kept, not owned), scrolled as the user last left it.
  void SetLabels(const std::vector<std::u16string>* labels);
  void DrawItem(gui::DRAWITEMSTRUCT* dis);
  void MeasureItem(gui::MEASUREITEMSTRUCT* mis);

  int selected() const { return selected_; }
  int ownerValue() const { return ownerValue_; }
  int scrollBarWidth() const { return scrollBarWidth_; }
  int rememberedScroll() const { return rememberedScroll_; }

 private:
  void OnLButtonDown(gui::LPARAM lParam);
  void OnVScroll(gui::LPARAM lParam);
  bool OnNotify(gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result);
  void DrawCell(gui::HDC hdc, const gui::RECT& cell, const std::u16string& text, bool isSelected);

  int scrollBarWidth_ = 0;
  gui::RECT rect_{};
  int ownerValue_ = 0;
  int selected_ = -1;
  gui::HWND parent_ = nullptr;
  gui::UINT id_ = 0;
  const std::vector<std::u16string>* labels_ = nullptr;
  int rememberedScroll_ = 0;
  gui::HFONT font_ = nullptr;
};
