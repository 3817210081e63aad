// The password box: every character shows as "*", and each typed key is
// offered to the dialog first.
#pragma once

#include <functional>

#include <QLineEdit>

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

}  // namespace zelmora::forms
