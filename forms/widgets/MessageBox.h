// The game's message box: the text centred, no icon, Japanese buttons, and
// wide enough that its title is not cut off in the window frame.
#pragma once

#include <QMessageBox>

#include "FormHost.h"

namespace zelmora::forms {

class MessageBox : public QMessageBox {
  Q_OBJECT

 public:
  MessageBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons);

  // The button the player chose; closing the box by its frame is No (or OK).
  MsgResult answer() const;

  // The narrowest the box may be for `title` to fit a usual frame: the title
  // in the frame's bold font, centred between three buttons at each end.
  static int WidthForTitle(const QString& title);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPushButton* yes_ = nullptr;
  bool placed_ = false;
};

}  // namespace zelmora::forms
