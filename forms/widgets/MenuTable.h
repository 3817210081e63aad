// A window's menu bar built from a table of rows, each menu and item
// registered as a control of the window.
#pragma once

#include <span>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include "widgets/ControlRegistry.h"
#include "FormHost.h"

class QWidget;

namespace zelmora::forms {

// One row of a window's menu table: a menu (a title and no handler), one of
// its items, or a separator (no text).
template <class Form>
struct MenuRow {
  Control control = Control::Form;
  const char16_t* text = nullptr;
  int key = 0;  // a Qt::Key, 0 for none
  void (Form::*handler)() = nullptr;
};

class MenuTable {
 public:
  MenuTable(QWidget& window, QMenuBar& bar, ControlRegistry& controls)
      : window_(window), bar_(bar), controls_(controls) {}

  // Adds the rows' menus to the bar, each item calling its handler of `form`.
  template <class Form>
  void build(Form* form, std::span<const MenuRow<Form>> rows);

 private:
  QMenu* addMenu(Control control, const QString& title);
  QAction* addMenuItem(QMenu* menu, Control control, const QString& text, int key);

  QWidget& window_;
  QMenuBar& bar_;
  ControlRegistry& controls_;
};

template <class Form>
void MenuTable::build(Form* form, std::span<const MenuRow<Form>> rows) {
  QMenu* menu = nullptr;
  for (const MenuRow<Form>& row : rows) {
    if (row.text == nullptr) {
      if (menu) menu->addSeparator();
    } else if (row.handler == nullptr) {
      menu = addMenu(row.control, QString::fromUtf16(row.text));
    } else if (menu) {
      QObject::connect(addMenuItem(menu, row.control, QString::fromUtf16(row.text), row.key), &QAction::triggered,
                       form, row.handler);
    }
  }
}

}  // namespace zelmora::forms
