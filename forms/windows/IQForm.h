// The IQ result: a big number counting up to the diagnosis total, then
// cycling through colours until OK returns to the title window.
#pragma once

#include "widgets/DialogForm.h"

class QLabel;
class QPushButton;

namespace zelmora::forms {

class IQForm : public DialogForm {
  Q_OBJECT

 public:
  explicit IQForm(Game& game);

 protected:
  // OK is enabled once the count has reached the total: the focus goes to
  // it, and a screen reader hears the result with it, not the 0 the count
  // started from when the window appeared.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* caption_;
  QLabel* score_;
  QPushButton* ok_;

 private slots:
  void Timer2_Timer();
  void Timer1_Timer();
  void Command1_Click();
};

}  // namespace zelmora::forms
