// The controls of one window by (control, index), and what each window
// operation does to each kind of control: a label, a button, a text box, a
// list, a picture, a menu or menu item, a timer.
#pragma once

#include <map>
#include <utility>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "FormHost.h"
#include "widgets/MenuSwitch.h"

class QAction;
class QMenu;
class QWidget;

namespace zelmora::forms {

class ControlRegistry {
 public:
  // Control::Form names `window` itself.
  explicit ControlRegistry(QWidget& window) : window_(window) {}

  // A control of the window; Control::Form is the window itself.
  QObject* control(Control control, int index = 0) const;

  template <class T>
  T* add(Control control, int index, T* object) {
    controls_[{control, index}] = object;
    return object;
  }
  // A menu, or an item of one, that the menus switch on and off.
  QMenu* addMenu(Control control, QMenu* menu);
  QAction* addMenuItem(Control control, QMenu* menu, QAction* item);

  // The window operations on one control. A control the operation does not
  // apply to is left alone.
  void setControlText(Control control, int index, const QString& text);
  void setControlColour(Control control, int index, const QColor& colour);
  void setControlPicture(Control control, int index, Picture picture);
  void setControlVisible(Control control, int index, bool visible);
  // Menu items follow their menu (MenuSwitch).
  void setControlEnabled(Control control, int index, bool enabled);
  void setControlChecked(Control control, int index, bool checked);
  void setControlItems(Control control, int index, const QStringList& items);
  void setTimerRunning(Control control, bool running);

  // Stops the timers and silences the controls, so nothing reaches the game
  // from a window on its way out.
  void quieten();

 private:
  QWidget& window_;
  std::map<std::pair<Control, int>, QPointer<QObject>> controls_;
  MenuSwitch menus_;
};

}  // namespace zelmora::forms
