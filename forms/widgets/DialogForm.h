// The game's windows without menus: the dialogs and the IQ result.
#pragma once

#include <optional>

#include <QColor>
#include <QDialog>
#include <QSize>

#include "widgets/FormBase.h"

class QCloseEvent;
class QKeyEvent;

namespace zelmora::forms {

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

// The frame of these windows: a fixed border with a close button only.
Qt::WindowFlags DialogFrame();

}  // namespace zelmora::forms
