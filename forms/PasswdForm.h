// The password dialog of "continue": a masked text box and OK.
#pragma once

#include <functional>

#include <QLineEdit>

#include "DialogForm.h"

namespace zelmora::forms {

// A text box that shows every character as "*" and offers each typed
// character to a handler first, as its key code (Enter is kEnterKey).
class PasswordEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit PasswordEdit(QWidget* parent);

  // Returns true when it has handled the key; the box then ignores it.
  std::function<bool(int key)> onKeyPress;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class PasswdForm : public DialogForm {
  Q_OBJECT

 public:
  PasswdForm(Game& game, QWidget* parent);

 private slots:
  void Command1_Click();

 private:
  bool Text1_KeyPress(int key);

  PasswordEdit* text1_;
};

}  // namespace zelmora::forms
