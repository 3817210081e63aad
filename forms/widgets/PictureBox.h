// A fixed picture on a window: the overlay images of the board, the hidden
// picture holders, the title banner and the icon of the version box.
#pragma once

#include <QString>
#include <QWidget>

namespace zelmora::forms {

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  PictureBox(const QString& pictureName, bool border, QWidget* parent);

  QString pictureName() const { return name_; }
  void setPictureName(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  bool border_;
};

}  // namespace zelmora::forms
