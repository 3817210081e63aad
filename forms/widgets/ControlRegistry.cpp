/*
 * Looks controls up by (control, index) and lets the Qt class found there decide what each window
 * operation does. Each setter goes through control(), and qobject_cast turns a null pointer into
 * null, so an unknown key or a deleted control is passed over without effect. Menus and their
 * items are also entered in menus_, which does their enabling and disabling.
 */
#include "widgets/ControlRegistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "widgets/Fonts.h"
#include "widgets/GameLabel.h"
#include "widgets/Mnemonics.h"
#include "widgets/PictureBox.h"
#include "widgets/Pictures.h"
#include "widgets/TileButton.h"

namespace zelmora::forms {

QObject* ControlRegistry::control(Control control, int index) const {
  if (control == Control::Form) return &window_;
  const auto found = controls_.find({control, index});
  // The map holds QPointers, so a control that Qt has already deleted comes back as null, just
  // like a key that was never added.
  return found == controls_.end() ? nullptr : found->second.data();
}

QMenu* ControlRegistry::addMenu(Control control, QMenu* menu) {
  menus_.addMenu(menu);
  return add(control, 0, menu);
}

QAction* ControlRegistry::addMenuItem(Control control, QMenu* menu, QAction* item) {
  menus_.addItem(menu, item);
  return add(control, 0, item);
}

void ControlRegistry::setControlText(Control control, int index, const QString& text) {
  QObject* object = this->control(control, index);
  if (auto* label = qobject_cast<QLabel*>(object)) {
    label->setText(text);
    // Fitting measures the label's current text, so it has to follow setText; describe() likewise
    // builds the accessible name from the new text.
    FitText(*label);
    if (auto* game = qobject_cast<GameLabel*>(label)) game->describe();
  } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    SetButtonText(*button, text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
    edit->setText(text);
  } else if (auto* menu = qobject_cast<QMenu*>(object)) {
    menu->setTitle(text);
    menu->setAccessibleName(PlainName(text));
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    action->setText(text);
  }
}

void ControlRegistry::setControlColour(Control control, int index, const QColor& colour) {
  auto* widget = qobject_cast<QWidget*>(this->control(control, index));
  if (!widget) return;
  // Starting from the widget's own palette keeps its background. Labels, buttons and text boxes
  // draw their text in different roles, so all three are set.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

void ControlRegistry::setControlPicture(Control control, int index, Picture picture) {
  QObject* object = this->control(control, index);
  if (auto* tile = qobject_cast<TileButton*>(object)) {
    tile->setPicture(picture);
  } else if (auto* box = qobject_cast<PictureBox*>(object)) {
    box->setPictureName(PictureName(picture));
  }
}

void ControlRegistry::setControlVisible(Control control, int index, bool visible) {
  QObject* object = this->control(control, index);
  // A QMenu is a QWidget too, so it is tested first: its entry in the menu bar belongs to
  // menuAction(), while setVisible on the menu itself would concern the popup.
  if (auto* menu = qobject_cast<QMenu*>(object)) {
    menu->menuAction()->setVisible(visible);
  } else if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setVisible(visible);
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    action->setVisible(visible);
  }
}

void ControlRegistry::setControlEnabled(Control control, int index, bool enabled) {
  QObject* object = this->control(control, index);
  if (auto* menu = qobject_cast<QMenu*>(object)) {
    menus_.setMenuEnabled(menu, enabled);
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    menus_.setItemEnabled(action, enabled);
  } else if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setEnabled(enabled);
  }
}

void ControlRegistry::setControlChecked(Control control, int index, bool checked) {
  QObject* object = this->control(control, index);
  if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    button->setChecked(checked);
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    action->setChecked(checked);
  }
}

void ControlRegistry::setControlItems(Control control, int index, const QStringList& items) {
  auto* combo = qobject_cast<QComboBox*>(this->control(control, index));
  if (!combo) return;
  combo->clear();
  combo->addItems(items);
  // Filling an empty combo box selects its first item; -1 leaves nothing selected.
  combo->setCurrentIndex(-1);
}

void ControlRegistry::setTimerRunning(Control control, bool running) {
  auto* timer = qobject_cast<QTimer*>(this->control(control, 0));
  if (!timer) return;
  if (running) {
    // Starting a running QTimer begins its interval again: a 100 ms timer restarted every 50 ms
    // would never fire.
    if (!timer->isActive()) timer->start();
  } else {
    timer->stop();
  }
}

void ControlRegistry::quieten() {
  for (const auto& entry : controls_) {
    QObject* object = entry.second.data();
    if (!object) continue;
    // Blocked signals alone would keep timeouts from the game, but the timer would go on waking
    // the event loop.
    if (auto* timer = qobject_cast<QTimer*>(object)) timer->stop();
    object->blockSignals(true);
  }
}

}  // namespace zelmora::forms
