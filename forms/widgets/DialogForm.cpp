/*
 * Connects a dialog's close events and Escape key to FormBase. The dialog is its own client area,
 * so layout coordinates count from its top left corner.
 */
#include "widgets/DialogForm.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace zelmora::forms {

Qt::WindowFlags DialogFrame() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
}

// QDialog is the first base, so the window FormBase takes a reference to is already constructed.
DialogForm::DialogForm(Window id, Game& game, QWidget* parent, QSize clientSize, std::optional<QColor> background,
                       Qt::WindowFlags frame)
    : QDialog(parent, frame), FormBase(id, game, *this) {
  setClient(this, clientSize, background);
  setSizeGripEnabled(false);
}

void DialogForm::closeEvent(QCloseEvent* event) {
  noteClose();
  QDialog::closeEvent(event);
}

void DialogForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (closesOnEscape()) close();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace zelmora::forms
