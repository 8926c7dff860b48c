// A page control: a row of tabs and the page of the active tab, each page a container of its own components.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/Control.h"

namespace forms {

class PageControl;

class TabSheet : public Control {
 public:
  TabSheet(PageControl* owner, const std::string& caption);
  const std::string& Caption() const { return caption_; }
  PageControl* Owner() const { return owner_; }

 protected:
  bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;

 private:
  PageControl* owner_;
  std::string caption_;
};

class PageControl : public Control {
 public:
  PageControl(Control* parent, int left, int top, int width, int height);
  ~PageControl() override;

  TabSheet* AddPage(const std::string& caption);
  int PageCount() const { return int(pages_.size()); }
  TabSheet* Page(int index) const;
  // Shows the page; OnChange is only for the user's switches (taps on a tab).
  void SetActivePage(TabSheet* page);
  TabSheet* ActivePage() const;
  int ActivePageIndex() const { return active_; }
  // The tab of a page in the control's client coordinates, for the user's taps (and tests').
  gui::RECT TabRect(int index) const;
  // The area the pages cover.
  gui::RECT DisplayRect() const;

  std::function<void()> OnChanging;
  std::function<void()> OnChange;

 protected:
  bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override;

 private:
  int TabHeight() const;
  int FontHeight() const;
  void Paint(gui::HDC hdc);
  void LayoutPages();
  std::vector<std::unique_ptr<TabSheet>> pages_;
  int active_ = -1;
};

}  // namespace forms
