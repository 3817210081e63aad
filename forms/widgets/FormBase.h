// What every game window shares: its place in the game (which window it is,
// the game's handlers, its frame and how it closes), its controls
// (ControlRegistry), its client area of fixed size (ClientArea) and its menus
// built from a table (MenuTable).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <utility>

#include <QColor>
#include <QMenuBar>
#include <QRect>
#include <QString>
#include <QWidget>

#include "widgets/ClientArea.h"
#include "widgets/ControlRegistry.h"
#include "FormHost.h"
#include "widgets/MenuTable.h"

class QLabel;
class QPushButton;
class QTimer;

namespace zelmora {
class Game;
}

namespace zelmora::forms {

struct LabelStyle {
  QColor text = Qt::black;
  std::optional<QColor> background = std::nullopt;  // none: the window shows through
  bool border = false;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  qreal pointSize = 9;
  bool bold = false;
};

class FormBase : public ControlRegistry {
 public:
  FormBase(Window id, Game& game, QWidget& window);
  virtual ~FormBase() = default;
  FormBase(const FormBase&) = delete;
  FormBase& operator=(const FormBase&) = delete;

  Window id() const { return id_; }
  QWidget& window() const { return window_; }
  // The area the layout's coordinates refer to; it excludes the menu bar.
  QWidget& client() const { return *client_; }

  // Called whenever the window receives a close event, whoever closes it.
  void onClose(std::function<void()> handler) { closed_ = std::move(handler); }

  // Gives the window its final size and tells the window manager which
  // buttons its frame has; call once, before the window is first shown.
  void prepareFrame();

 protected:
  void setClient(QWidget* client, QSize size, std::optional<QColor> background);
  using ControlRegistry::add;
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
  void addMenus(QMenuBar* bar, Form* form, std::span<const MenuRow<Form>> rows) {
    MenuTable(window_, *bar, *this).build(form, rows);
  }
  // Called from the window's closeEvent.
  void noteClose() {
    if (closed_) closed_();
  }

  Game& game_;

 private:
  using ControlRegistry::addMenu;
  using ControlRegistry::addMenuItem;

  Window id_;
  QWidget& window_;
  QWidget* client_ = nullptr;
  std::function<void()> closed_;
  bool inTaskBar_ = true;
  bool closesOnEscape_ = true;
};

}  // namespace zelmora::forms
