// What every game window shares: its place in the game, the registry of its
// controls by (control, index) and what the window operations do to each
// kind of control, the client area of fixed size, menus built from a table,
// and the way menus switch their items on and off.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QAction>
#include <QColor>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "FormHost.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QMenuBar;
class QPushButton;
class QTimer;

namespace zelmora {
class Game;
}

namespace zelmora::forms {

// The windows are laid out in twips; 15 of them make a pixel at 96 dpi.
constexpr QRect Twips(int x, int y, int width, int height) { return {x / 15, y / 15, width / 15, height / 15}; }
constexpr QSize TwipsSize(int width, int height) { return {width / 15, height / 15}; }

struct LabelStyle {
  QColor text = Qt::black;
  std::optional<QColor> background = std::nullopt;  // none: the window shows through
  bool border = false;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  qreal pointSize = 9;
  bool bold = false;
};

// One row of a window's menu table: a menu (a title and no handler), one of
// its items, or a separator (no text).
template <class Form>
struct MenuRow {
  Control control = Control::Form;
  const char16_t* text = nullptr;
  int key = 0;  // a Qt::Key, 0 for none
  void (Form::*handler)() = nullptr;
};

class FormBase {
 public:
  FormBase(Window id, Game& game, QWidget& window);
  virtual ~FormBase() = default;
  FormBase(const FormBase&) = delete;
  FormBase& operator=(const FormBase&) = delete;

  Window id() const { return id_; }
  QWidget& window() const { return window_; }
  // The area the layout's coordinates refer to; it excludes the menu bar.
  QWidget& client() const { return *client_; }
  // A control of the window; Control::Form is the window itself.
  QObject* control(Control control, int index = 0) const;

  // The window operations on one control. A control the operation does not
  // apply to is left alone.
  void setControlText(Control control, int index, const QString& text);
  void setControlColour(Control control, int index, const QColor& colour);
  void setControlPicture(Control control, int index, Picture picture);
  void setControlVisible(Control control, int index, bool visible);
  // Menu items follow their menu: a disabled menu disables its items (and so
  // their shortcuts); enabling it again restores each item's own state.
  void setControlEnabled(Control control, int index, bool enabled);
  void setControlChecked(Control control, int index, bool checked);
  void setControlItems(Control control, int index, const QStringList& items);
  void setTimerRunning(Control control, bool running);

  // Stops the window's timers and silences its controls once it is closed,
  // so nothing reaches the game from a window on its way out.
  void retire();

  // Called whenever the window receives a close event, whoever closes it.
  void onClose(std::function<void()> handler) { closed_ = std::move(handler); }

  // Gives the window its final size and tells the window manager which
  // buttons its frame has; call once, before the window is first shown.
  void prepareFrame();

 protected:
  void setClient(QWidget* client, QSize size, std::optional<QColor> background);
  template <class T>
  T* add(Control control, int index, T* object) {
    controls_[{control, index}] = object;
    return object;
  }
  QLabel* addLabel(Control control, int index, QRect place, const QString& text, const LabelStyle& style,
                   QWidget* parent = nullptr);
  QPushButton* addButton(Control control, int index, QRect place, const QString& text, QWidget* parent = nullptr);
  QTimer* addTimer(Control control, int intervalMs, bool running);
  // The window has no entry of its own in the desktop's task bar.
  void leaveOutOfTaskBar() { inTaskBar_ = false; }
  // Escape leaves the window open: closing it would end the program.
  void keepOpenOnEscape() { closesOnEscape_ = false; }
  bool closesOnEscape() const { return closesOnEscape_; }
  // Builds the menu bar from the window's menu table.
  template <class Form>
  void addMenus(QMenuBar* bar, Form* form, std::span<const MenuRow<Form>> rows);
  // Called from the window's closeEvent.
  void noteClose() {
    if (closed_) closed_();
  }

  Game& game_;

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
  QMenu* addMenu(QMenuBar* bar, Control control, const QString& title);
  QAction* addMenuItem(QMenu* menu, Control control, const QString& text, int key);
  void applyItem(const ItemState& item);

  Window id_;
  QWidget& window_;
  QWidget* client_ = nullptr;
  std::map<std::pair<Control, int>, QPointer<QObject>> controls_;
  std::vector<MenuState> menus_;
  std::vector<ItemState> items_;
  std::function<void()> closed_;
  bool inTaskBar_ = true;
  bool closesOnEscape_ = true;
};

template <class Form>
void FormBase::addMenus(QMenuBar* bar, Form* form, std::span<const MenuRow<Form>> rows) {
  QMenu* menu = nullptr;
  for (const MenuRow<Form>& row : rows) {
    if (row.text == nullptr) {
      if (menu) menu->addSeparator();
    } else if (row.handler == nullptr) {
      menu = addMenu(bar, row.control, QString::fromUtf16(row.text));
    } else if (menu) {
      QObject::connect(addMenuItem(menu, row.control, QString::fromUtf16(row.text), row.key), &QAction::triggered,
                       form, row.handler);
    }
  }
}

// The area below a window's menu bar that its layout places controls in.
class ClientArea : public QWidget {
  Q_OBJECT

 public:
  explicit ClientArea(QWidget* parent) : QWidget(parent) {}
};

// A window with a menu bar above its client area.
class MenuForm : public QWidget, public FormBase {
  Q_OBJECT

 public:
  MenuForm(Window id, Game& game, QSize clientSize, QColor background, Qt::WindowFlags frame);

  QMenuBar* menuBar() const { return menuBar_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QMenuBar* menuBar_;
};

// A window without menus; the game shows most of these modally.
class DialogForm : public QDialog, public FormBase {
  Q_OBJECT

 public:
  DialogForm(Window id, Game& game, QWidget* parent, QSize clientSize, std::optional<QColor> background,
             Qt::WindowFlags frame);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape closes a dialog exactly as the close button of its frame does,
  // through a close event; QDialog's own Escape would reject it silently.
  void keyPressEvent(QKeyEvent* event) override;
};

// Frames of the layouts: a fixed border with only the buttons named.
Qt::WindowFlags FixedFrame(bool minimizeButton);
Qt::WindowFlags DialogFrame();

}  // namespace zelmora::forms
