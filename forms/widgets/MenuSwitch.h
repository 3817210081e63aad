// How a window's menus switch their items on and off. A disabled menu
// disables its items, and so their shortcuts; enabling it again restores each
// item's own state, which the game may have changed meanwhile.
#pragma once

#include <cstddef>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace zelmora::forms {

class MenuSwitch {
 public:
  void addMenu(QMenu* menu);
  void addItem(QMenu* menu, QAction* item);
  void setMenuEnabled(QMenu* menu, bool enabled);
  void setItemEnabled(QAction* item, bool enabled);

 private:
  struct MenuState {
    QPointer<QMenu> menu;
    bool enabled = true;
  };
  struct ItemState {
    QPointer<QAction> action;
    std::size_t menu = 0;
    bool enabled = true;
  };
  void apply(const ItemState& item);

  std::vector<MenuState> menus_;
  std::vector<ItemState> items_;
};

}  // namespace zelmora::forms
