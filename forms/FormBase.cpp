// Building blocks of the windows and the registry the host looks controls up in.
#include "FormBase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "Fonts.h"
#include "GameLabel.h"

namespace zelmora::forms {

Qt::WindowFlags FixedFrame(bool minimizeButton) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (minimizeButton) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

Qt::WindowFlags DialogFrame() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
}

FormBase::FormBase(Window id, Game& game, QWidget& window) : game_(game), id_(id), window_(window) {}

QObject* FormBase::control(Control control, int index) const {
  const auto found = controls_.find({control, index});
  return found == controls_.end() ? nullptr : found->second.data();
}

void FormBase::setClient(QWidget* client, QSize size, std::optional<QColor> background) {
  client_ = client;
  client->setFixedSize(size);
  if (background) {
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, *background);
    client->setPalette(palette);
    client->setAutoFillBackground(true);
  }
}

QLabel* FormBase::addLabel(Control control, int index, QRect place, const QString& text, const LabelStyle& style,
                           QWidget* parent) {
  auto* label = new GameLabel(text, parent ? parent : client_);
  label->setGeometry(place);
  label->setFont(GameFont(style.pointSize, style.bold));
  label->setAlignment(style.alignment);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, style.text);
  if (style.background) {
    palette.setColor(QPalette::Window, *style.background);
    label->setAutoFillBackground(true);
  }
  label->setPalette(palette);
  if (style.border) label->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  FitText(*label);
  return add(control, index, label);
}

QPushButton* FormBase::addButton(Control control, int index, QRect place, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent ? parent : client_);
  // Buttons keep the system's colours on every window background.
  button->setPalette(QApplication::palette(button));
  button->setGeometry(place);
  return add(control, index, button);
}

QTimer* FormBase::addTimer(Control control, int intervalMs, bool running) {
  auto* timer = new QTimer(&window_);
  timer->setInterval(intervalMs);
  if (running) timer->start();
  return add(control, 0, timer);
}

QMenu* FormBase::addMenu(QMenuBar* bar, Control control, const QString& title) {
  QMenu* menu = bar->addMenu(title);
  menus_.push_back({menu, true});
  return add(control, 0, menu);
}

QAction* FormBase::addMenuItem(QMenu* menu, Control control, const QString& text, const QKeySequence& shortcut) {
  QAction* action = menu->addAction(text);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  std::size_t owner = 0;
  for (std::size_t m = 0; m < menus_.size(); ++m) {
    if (menus_[m].menu == menu) owner = m;
  }
  items_.push_back({action, owner, true});
  return add(control, 0, action);
}

void FormBase::applyItem(const ItemState& item) {
  if (item.action) item.action->setEnabled(item.enabled && menus_[item.menu].enabled);
}

void FormBase::setControlEnabled(Control control, int index, bool enabled) {
  if (control == Control::Form) {
    window_.setEnabled(enabled);
    return;
  }
  QObject* object = this->control(control, index);
  if (auto* menu = qobject_cast<QMenu*>(object)) {
    for (std::size_t m = 0; m < menus_.size(); ++m) {
      if (menus_[m].menu != menu) continue;
      menus_[m].enabled = enabled;
      menu->menuAction()->setEnabled(enabled);
      for (const ItemState& item : items_) {
        if (item.menu == m) applyItem(item);
      }
    }
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    for (ItemState& item : items_) {
      if (item.action != action) continue;
      item.enabled = enabled;
      applyItem(item);
    }
  } else if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setEnabled(enabled);
  }
}

void FormBase::retire() {
  for (const auto& entry : controls_) {
    QObject* object = entry.second.data();
    if (!object) continue;
    if (auto* timer = qobject_cast<QTimer*>(object)) timer->stop();
    object->blockSignals(true);
  }
}

void FormBase::noteClose() {
  if (!closingByHost && closedByPlayer) closedByPlayer();
}

MenuForm::MenuForm(Window id, Game& game, QSize clientSize, QColor background, Qt::WindowFlags frame)
    : QMainWindow(nullptr, frame), FormBase(id, game, *this) {
  auto* central = new QWidget(this);
  setClient(central, clientSize, background);
  setCentralWidget(central);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void MenuForm::closeEvent(QCloseEvent* event) {
  noteClose();
  QMainWindow::closeEvent(event);
}

DialogForm::DialogForm(Window id, Game& game, QWidget* parent, QSize clientSize, std::optional<QColor> background,
                       Qt::WindowFlags frame)
    : QDialog(parent, frame), FormBase(id, game, *this) {
  setClient(this, clientSize, background);
  setSizeGripEnabled(false);
}

void DialogForm::closeEvent(QCloseEvent* event) {
  if (isVisible()) noteClose();
  QDialog::closeEvent(event);
}

void DialogForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace zelmora::forms
