// Drawing and keyboard handling of a board tile.
#include "TileButton.h"

#include <QKeyEvent>
#include <QPainter>

#include "Pictures.h"

namespace zelmora::forms {

QString TileDescription(int index, Picture picture) {
  const char16_t* colour = u"青";
  if (picture == Picture::Red) colour = u"赤";
  if (picture == Picture::Purple) colour = u"紫";
  return QStringLiteral("%1行目 %2列目 %3").arg(index % 5 + 1).arg(index / 5 + 1).arg(QString::fromUtf16(colour));
}

TileButton::TileButton(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
  setFocusPolicy(Qt::StrongFocus);
  describe();
}

void TileButton::setPicture(Picture picture) {
  if (picture == picture_) return;
  picture_ = picture;
  describe();
  update();
}

QSize TileButton::sizeHint() const { return {33, 33}; }

void TileButton::describe() { setAccessibleName(TileDescription(index_, picture_)); }

void TileButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  const bool down = isDown();
  // The picture fills the button; a pressed tile shifts it by a pixel.
  DrawPicture(painter, down ? r.translated(1, 1) : r, PictureName(picture_), devicePixelRatioF());
  // The pictures are solid squares: the button's own raised edge is what
  // shows the player where one tile ends and the next begins.
  const QPoint tl = r.topLeft();
  const QPoint tr = r.topRight();
  const QPoint bl = r.bottomLeft();
  const QPoint br = r.bottomRight();
  if (down) {
    painter.setPen(Qt::black);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(tl + QPoint(1, 1), tr + QPoint(-1, 1));
    painter.drawLine(tl + QPoint(1, 1), bl + QPoint(1, -1));
  } else {
    painter.setPen(Qt::white);
    painter.drawLine(tl, tr + QPoint(-1, 0));
    painter.drawLine(tl, bl + QPoint(0, -1));
    painter.setPen(Qt::black);
    painter.drawLine(bl, br);
    painter.drawLine(tr, br);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(bl + QPoint(1, -1), br + QPoint(-1, -1));
    painter.drawLine(tr + QPoint(-1, 1), br + QPoint(-1, -1));
  }
  if (hasFocus()) {
    // Black inside white reads on every tile colour.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(r.adjusted(3, 3, -4, -4));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(r.adjusted(4, 4, -5, -5));
  }
}

void TileButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      emit moveRequested(-1, 0);
      return;
    case Qt::Key_Down:
      emit moveRequested(1, 0);
      return;
    case Qt::Key_Left:
      emit moveRequested(0, -1);
      return;
    case Qt::Key_Right:
      emit moveRequested(0, 1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!event->isAutoRepeat()) click();
      return;
    default:
      QAbstractButton::keyPressEvent(event);
  }
}

}  // namespace zelmora::forms
