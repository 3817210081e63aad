/*
 * Keeps one flag per menu and one per item, and enables an action only while both its own and its
 * menu's are true.
 */
#include "widgets/MenuSwitch.h"

namespace zelmora::forms {

void MenuSwitch::addMenu(QMenu* menu) { menus_.push_back({menu, true}); }

// The menu must be added first, since the item stores its index in menus_.
void MenuSwitch::addItem(QMenu* menu, QAction* item) {
  std::size_t owner = 0;
  for (std::size_t m = 0; m < menus_.size(); ++m) {
    if (menus_[m].menu == menu) owner = m;
  }
  items_.push_back({item, owner, true});
}

void MenuSwitch::apply(const ItemState& item) {
  // The QPointer reads null once Qt has deleted the action, which is then skipped.
  if (item.action) item.action->setEnabled(item.enabled && menus_[item.menu].enabled);
}

void MenuSwitch::setMenuEnabled(QMenu* menu, bool enabled) {
  for (std::size_t m = 0; m < menus_.size(); ++m) {
    if (menus_[m].menu != menu) continue;
    menus_[m].enabled = enabled;
    menu->menuAction()->setEnabled(enabled);
    for (const ItemState& item : items_) {
      if (item.menu == m) apply(item);
    }
  }
}

void MenuSwitch::setItemEnabled(QAction* item, bool enabled) {
  for (ItemState& state : items_) {
    if (state.action != item) continue;
    state.enabled = enabled;
    apply(state);
  }
}

}  // namespace zelmora::forms
