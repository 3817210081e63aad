// Painting of a picture at its place, at the screen's own pixel density.
#include "widgets/PictureBox.h"

#include <QAccessible>
#include <QPainter>

#include "widgets/Pictures.h"

namespace zelmora::forms {

PictureBox::PictureBox(const QString& pictureName, bool border, QWidget* parent)
    : QWidget(parent), name_(pictureName), border_(border) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureBox::setPictureName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  update();
  // What it shows is what it is called, where it is called anything. With
  // no assistive technology listening there is no one to tell, and a reader
  // that comes later asks for the name itself.
  if (!QAccessible::isActive()) return;
  QAccessibleEvent renamed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawPicture(painter, rect(), name_, devicePixelRatioF());
  if (border_) {
    // A one-pixel line keeps the tiles of the replayed board apart.
    DrawOutline(painter, rect(), Qt::black);
  }
}

}  // namespace zelmora::forms
