// The game's windows with a menu bar: the title window and the game window.
#pragma once

#include <QColor>
#include <QMenuBar>
#include <QSize>
#include <QWidget>

#include "widgets/FormBase.h"

class QCloseEvent;

namespace zelmora::forms {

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

// The frame of these windows: a fixed border with a close button and, where
// asked, a minimise button.
Qt::WindowFlags FixedFrame(bool minimizeButton);

}  // namespace zelmora::forms
