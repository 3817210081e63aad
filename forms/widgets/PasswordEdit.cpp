#include "widgets/PasswordEdit.h"

#include <QKeyEvent>

#include "PasswdFormLogic.h"

namespace zelmora::forms {

PasswordEdit::PasswordEdit(QWidget* parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
  setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  // Passwords may be Japanese, so the input method stays available even
  // though the text is masked.
  setAttribute(Qt::WA_InputMethodEnabled, true);
}

void PasswordEdit::keyPressEvent(QKeyEvent* event) {
  int key = 0;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    key = kEnterKey;
  } else if (!event->text().isEmpty()) {
    key = event->text().at(0).unicode();
  }
  if (key != 0 && onKeyPress && onKeyPress(key)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace zelmora::forms
