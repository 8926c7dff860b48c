// A pop-up menu of captioned items, each with its click handler; shown at a point, or clicked directly by a program.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {

struct MenuItem {
  std::string caption;  // "-" is a separator
  std::function<void()> OnClick;
  bool enabled = true;
  void Click() const {
    if (enabled && OnClick) OnClick();
  }
};

class PopupMenu {
 public:
  MenuItem& Add(const std::string& caption, std::function<void()> onClick = {});
  std::vector<MenuItem>& Items() { return items_; }
  const MenuItem* Find(const std::string& caption) const;
  // Shows the menu at a screen point, waits for the choice and runs the chosen item's handler.
  void Popup(int x, int y);

 private:
  std::vector<MenuItem> items_;
};

}  // namespace forms
