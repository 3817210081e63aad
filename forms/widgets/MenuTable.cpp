/*
 * Creates each menu and action, then registers it; build() goes on with the pointer the registry
 * returns, adding items and connecting handlers to that.
 */
#include "widgets/MenuTable.h"

#include <QKeySequence>
#include <QShortcut>

#include "widgets/Mnemonics.h"

namespace zelmora::forms {

QMenu* MenuTable::addMenu(Control control, const QString& title) {
  auto* menu = new GameMenu(title, &bar_);
  bar_.addMenu(menu);
  // A title ending in "(&Ｔ)" also gets a window-wide Alt+T, which opens the menu through the bar.
  if (const QKeySequence ascii = AsciiMnemonic(title); !ascii.isEmpty()) {
    QMenuBar* bar = &bar_;
    QObject::connect(new QShortcut(ascii, &window_), &QShortcut::activated, bar,
                     [bar, menu] { bar->setActiveAction(menu->menuAction()); });
  }
  return controls_.addMenu(control, menu);
}

QAction* MenuTable::addMenuItem(QMenu* menu, Control control, const QString& text, int key) {
  QAction* action = menu->addAction(text);
  if (key != 0) action->setShortcut(QKeySequence(key));
  return controls_.addMenuItem(control, menu, action);
}

}  // namespace zelmora::forms
