// Pop-up menus on top of the window system's menus.
#include "platform/forms/PopupMenu.h"

#include "platform/gui/Gui.h"

namespace forms {

using namespace gui;

MenuItem& PopupMenu::Add(const std::string& caption, std::function<void()> onClick) {
  // Items are held by value in a vector, so the reference returned stays usable only until the
  // next Add.
  items_.push_back(MenuItem{caption, std::move(onClick), true});
  return items_.back();
}

const MenuItem* PopupMenu::Find(const std::string& caption) const {
  for (const MenuItem& i : items_) {
    if (i.caption == caption) return &i;
  }
  return nullptr;
}

void PopupMenu::Popup(int x, int y) {
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const MenuItem& item = items_[i];
    // An item captioned "-" becomes a separator and cannot be chosen.
    if (item.caption == "-") {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::u16string text = Utf8ToWide(item.caption);
    // Command ids are the item index plus 1, because TrackPopupMenu with TPM_RETURNCMD returns 0
    // when nothing is chosen.
    AppendMenu(menu, item.enabled ? MF_STRING : MF_GRAYED, i + 1, text.c_str());
  }
  UINT_PTR chosen = UINT_PTR(TrackPopupMenu(menu, TPM_RETURNCMD, x, y, 0, nullptr, nullptr));
  DestroyMenu(menu);
  // The handler runs after the menu is destroyed, and a disabled item's Click does nothing.
  if (chosen >= 1 && chosen <= items_.size()) items_[chosen - 1].Click();
}

}  // namespace forms
