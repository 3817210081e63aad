// Building blocks of the windows, the registry the host looks controls up in
// and what each window operation does to each kind of control.
#include "FormBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "Fonts.h"
#include "GameLabel.h"
#include "Mnemonics.h"
#include "PictureBox.h"
#include "Pictures.h"
#include "TileButton.h"
#include "WindowManager.h"

namespace zelmora::forms {

// Builds the controls of a window, registers each under its Control and index, and later changes
// them through that key. The add functions fill the registry; the setters look an object up with
// control() and choose the operation by its Qt type, so an unknown key or an unsuitable type
// leaves everything as it is. Menus and their items also keep their own enabled flags, which are
// combined whenever either changes. MenuForm and DialogForm supply the actual windows and call
// setClient first, because controls without a given parent are placed in the client.
Qt::WindowFlags FixedFrame(bool minimizeButton) {
  // CustomizeWindowHint switches off Qt's default title bar buttons, so only those listed here are
  // asked for; a maximise button is not among them.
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
  // The window itself is not looked up in the registry, and its index is ignored.
  if (control == Control::Form) return &window_;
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
    // Without this a plain child widget does not paint the Window colour set in its palette.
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
  // Comes after geometry, font and frame: FitText remembers the font size of its first call as the
  // layout size and measures the room left inside the frame.
  FitText(*label);
  return add(control, index, label);
}

namespace {

// A button's text gives it its Alt shortcut; a full-width mnemonic gets the
// ASCII key instead, which is the one the keyboard types.
void SetButtonText(QAbstractButton& button, const QString& text) {
  button.setText(text);
  // Has to follow setText, which replaces the button's shortcut with the one it finds in the text.
  if (const QKeySequence ascii = AsciiMnemonic(text); !ascii.isEmpty()) button.setShortcut(ascii);
}

}  // namespace

QPushButton* FormBase::addButton(Control control, int index, QRect place, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(parent ? parent : client_);
  SetButtonText(*button, text);
  // Buttons keep the system's colours on every window background.
  button->setPalette(QApplication::palette(button));
  // A focused button takes Enter as well as Space, in every window.
  button->setAutoDefault(true);
  button->setGeometry(place);
  return add(control, index, button);
}

QTimer* FormBase::addTimer(Control control, int intervalMs, bool running) {
  auto* timer = new QTimer(&window_);
  timer->setInterval(intervalMs);
  if (running) timer->start();
  // Timers are registered under index 0, where setTimerRunning looks for them.
  return add(control, 0, timer);
}

QMenu* FormBase::addMenu(QMenuBar* bar, Control control, const QString& title) {
  auto* menu = new GameMenu(title, bar);
  bar->addMenu(menu);
  if (const QKeySequence ascii = AsciiMnemonic(title); !ascii.isEmpty()) {
    // The shortcut opens the menu by activating its entry in the bar. The bar is the connection's
    // context, so the handler goes when the bar does.
    QObject::connect(new QShortcut(ascii, &window_), &QShortcut::activated, bar,
                     [bar, menu] { bar->setActiveAction(menu->menuAction()); });
  }
  // Items refer to their menu by its position in this list, so entries must not be reordered or
  // removed.
  menus_.push_back({menu, true});
  return add(control, 0, menu);
}

QAction* FormBase::addMenuItem(QMenu* menu, Control control, const QString& text, int key) {
  QAction* action = menu->addAction(text);
  if (key != 0) action->setShortcut(QKeySequence(key));
  // The menu must have come from addMenu before. An item of the third menu added stores owner 2.
  std::size_t owner = 0;
  for (std::size_t m = 0; m < menus_.size(); ++m) {
    if (menus_[m].menu == menu) owner = m;
  }
  items_.push_back({action, owner, true});
  return add(control, 0, action);
}

void FormBase::applyItem(const ItemState& item) {
  // An item is usable only while its own flag and its menu's flag are both set. Keeping them apart
  // lets a menu be disabled and enabled again without losing which items were disabled on their
  // own.
  if (item.action) item.action->setEnabled(item.enabled && menus_[item.menu].enabled);
}

void FormBase::setControlText(Control control, int index, const QString& text) {
  QObject* object = this->control(control, index);
  if (auto* label = qobject_cast<QLabel*>(object)) {
    label->setText(text);
    // The new text may be longer or shorter, so the fit is worked out again; it starts from the
    // layout size, so a short text after a long one gets its full size back.
    FitText(*label);
    if (auto* game = qobject_cast<GameLabel*>(label)) game->describe();
  } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    SetButtonText(*button, text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
    edit->setText(text);
  } else if (auto* menu = qobject_cast<QMenu*>(object)) {
    menu->setTitle(text);
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    action->setText(text);
  }
}

void FormBase::setControlColour(Control control, int index, const QColor& colour) {
  auto* widget = qobject_cast<QWidget*>(this->control(control, index));
  if (!widget) return;
  QPalette palette = widget->palette();
  // Labels draw their text with WindowText, buttons with ButtonText and edit fields with Text;
  // setting all three covers each kind.
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

void FormBase::setControlPicture(Control control, int index, Picture picture) {
  QObject* object = this->control(control, index);
  if (auto* tile = qobject_cast<TileButton*>(object)) {
    tile->setPicture(picture);
  } else if (auto* box = qobject_cast<PictureBox*>(object)) {
    box->setPictureName(PictureName(picture));
    // The overlays of the replay show a tile each.
    box->setAccessibleName(TileDescription(index, picture));
  }
}

void FormBase::setControlVisible(Control control, int index, bool visible) {
  QObject* object = this->control(control, index);
  // A QMenu is also a QWidget, so it must be tested first: setVisible on the menu itself would act
  // on the popup, not on its title in the bar.
  if (auto* menu = qobject_cast<QMenu*>(object)) {
    menu->menuAction()->setVisible(visible);
  } else if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setVisible(visible);
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    action->setVisible(visible);
  }
}

void FormBase::setControlEnabled(Control control, int index, bool enabled) {
  QObject* object = this->control(control, index);
  if (auto* menu = qobject_cast<QMenu*>(object)) {
    for (std::size_t m = 0; m < menus_.size(); ++m) {
      if (menus_[m].menu != menu) continue;
      // Stored before the items are refreshed, as applyItem reads it. If a menu goes off and on
      // again, an item with its own flag false stays disabled and the others come back.
      menus_[m].enabled = enabled;
      menu->menuAction()->setEnabled(enabled);
      for (const ItemState& item : items_) {
        if (item.menu == m) applyItem(item);
      }
    }
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    for (ItemState& item : items_) {
      if (item.action != action) continue;
      // Recorded even while the menu is disabled; the item then follows this flag once the menu is
      // enabled.
      item.enabled = enabled;
      applyItem(item);
    }
  } else if (auto* widget = qobject_cast<QWidget*>(object)) {
    widget->setEnabled(enabled);
  }
}

void FormBase::setControlChecked(Control control, int index, bool checked) {
  QObject* object = this->control(control, index);
  if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    button->setChecked(checked);
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    action->setChecked(checked);
  }
}

void FormBase::setControlItems(Control control, int index, const QStringList& items) {
  auto* combo = qobject_cast<QComboBox*>(this->control(control, index));
  if (!combo) return;
  combo->clear();
  combo->addItems(items);
  // Adding items to an empty combo box selects the first one; this clears the choice, so nothing
  // is selected until the player picks.
  combo->setCurrentIndex(-1);
}

void FormBase::setTimerRunning(Control control, bool running) {
  auto* timer = qobject_cast<QTimer*>(this->control(control, 0));
  if (!timer) return;
  if (running) {
    // Starting an active timer would begin its interval anew, so repeated calls could keep putting
    // off the next tick.
    if (!timer->isActive()) timer->start();
  } else {
    timer->stop();
  }
}

void FormBase::prepareFrame() {
  // Applies pending layout changes first, so that adjustSize works with current sizes.
  if (QLayout* layout = window_.layout()) layout->activate();
  window_.adjustSize();
  SetFrameHints(window_, window_.windowFlags().testFlag(Qt::WindowMinimizeButtonHint), inTaskBar_);
}

// Silences a window's registered controls without deleting them: timers stop, and blocked signals
// keep late events from reaching the connected handlers. The setters can still find the controls
// afterwards.
void FormBase::retire() {
  for (const auto& entry : controls_) {
    QObject* object = entry.second.data();
    if (!object) continue;
    if (auto* timer = qobject_cast<QTimer*>(object)) timer->stop();
    object->blockSignals(true);
  }
}

MenuForm::MenuForm(Window id, Game& game, QSize clientSize, QColor background, Qt::WindowFlags frame)
    : QWidget(nullptr, frame), FormBase(id, game, *this) {
  // A menu bar over a fixed client area is all these windows need of a main
  // window; a plain widget with a layout does it without QMainWindow's dock
  // and toolbar machinery, which costs half a MiB at start-up.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Ties the window to the size its layout asks for, so it cannot be resized: a 300 x 200 client
  // under a 20 pixel menu bar gives 300 x 220.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  menuBar_ = new QMenuBar(this);
  // The layout keeps the bar above the client area, so control positions count from below the
  // menu.
  layout->setMenuBar(menuBar_);
  auto* client = new ClientArea(this);
  setClient(client, clientSize, background);
  layout->addWidget(client);
}

void MenuForm::closeEvent(QCloseEvent* event) {
  noteClose();
  QWidget::closeEvent(event);
}

DialogForm::DialogForm(Window id, Game& game, QWidget* parent, QSize clientSize, std::optional<QColor> background,
                       Qt::WindowFlags frame)
    : QDialog(parent, frame), FormBase(id, game, *this) {
  // A dialog is its own client area, so its controls are placed directly in it.
  setClient(this, clientSize, background);
  setSizeGripEnabled(false);
}

void DialogForm::closeEvent(QCloseEvent* event) {
  // Comes first because QDialog's handler rejects a visible dialog, which already announces the
  // result.
  noteClose();
  QDialog::closeEvent(event);
}

void DialogForm::keyPressEvent(QKeyEvent* event) {
  // QDialog would answer Escape with reject(); calling close() instead takes the path through
  // closeEvent. The key is accepted even when the dialog stays open, so it does not travel on to a
  // parent.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (closesOnEscape()) close();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace zelmora::forms
