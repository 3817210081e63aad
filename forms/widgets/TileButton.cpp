// Drawing and keyboard handling of a board tile.
#include "widgets/TileButton.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include <QKeyEvent>
#include <QPainter>

#include "Board.h"
#include "widgets/Pictures.h"

namespace zelmora::forms {

QString ColourName(Picture picture) {
  const char16_t* colour = u"青";
  if (picture == Picture::Red) colour = u"赤";
  if (picture == Picture::Purple) colour = u"紫";
  return QString::fromUtf16(colour);
}

namespace {

QString ComposeDescription(int index, Picture picture) {
  return QStringLiteral("%1行目 %2列目 %3").arg(TileRow(index) + 1).arg(TileColumn(index) + 1).arg(ColourName(picture));
}

}  // namespace

QString TileDescription(int index, Picture picture) {
  // Every click renames five tiles: the names are made once, not each time.
  static const std::array<QString, kTileCount * 3> names = [] {
    std::array<QString, kTileCount * 3> made;
    for (int i = 0; i < kTileCount; ++i) {
      for (const Picture p : {Picture::Blue, Picture::Red, Picture::Purple}) {
        made[static_cast<std::size_t>(i * 3 + static_cast<int>(p))] = ComposeDescription(i, p);
      }
    }
    return made;
  }();
  if (index < 0 || index >= kTileCount) return ComposeDescription(index, picture);
  return names[static_cast<std::size_t>(index * 3 + static_cast<int>(picture))];
}

TileButton::TileButton(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
  setFocusPolicy(Qt::StrongFocus);
  describe();
}

bool TileButton::event(QEvent* event) {
  const bool handled = QAbstractButton::event(event);
  // Every pixel is drawn in paintEvent, so nothing under a tile is drawn
  // first, and a tile hides what it covers from repaints. Said once the
  // style has polished the button, as polishing takes it back.
  if (event->type() == QEvent::Polish) setAttribute(Qt::WA_OpaquePaintEvent);
  return handled;
}

void TileButton::setPicture(Picture picture) {
  if (picture == picture_) return;
  picture_ = picture;
  describe();
  // The tiles are a pixel larger than their pitch: each one's right and
  // bottom edges lie under its neighbours, which are drawn over it. Only the
  // part the player sees changes, and repainting just that keeps the
  // neighbours out of it, so a click repaints only the tiles it flips.
  update(shownPart());
}

QRegion TileButton::shownPart() const {
  QRegion shown(rect());
  const QWidget* parent = parentWidget();
  if (!parent) return shown;
  const QObjectList& siblings = parent->children();
  // Siblings stand in the order they are stacked: later ones are drawn over
  // this one, and only an opaque one hides what lies under it.
  auto above = std::find(siblings.begin(), siblings.end(), static_cast<const QObject*>(this));
  if (above == siblings.end()) return shown;
  while (++above != siblings.end()) {
    // Most siblings lie elsewhere on the window: a rectangle test is cheap,
    // a region sum is not.
    if (!(*above)->isWidgetType()) continue;
    const auto* widget = static_cast<const QWidget*>(*above);
    const QRect over = widget->geometry().translated(-pos());
    if (over.intersects(rect()) && widget->isVisible() && widget->testAttribute(Qt::WA_OpaquePaintEvent) &&
        !widget->isWindow()) {
      shown -= over;
    }
  }
  return shown;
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
  // shows the player where one tile ends and the next begins. Edges are
  // filled one-pixel rectangles, which stay whole pixels at any scale.
  const int w = r.width();
  const int h = r.height();
  const QColor shadow(0x80, 0x80, 0x80);
  if (down) {
    DrawOutline(painter, r, Qt::black);
    painter.fillRect(1, 1, w - 2, 1, shadow);
    painter.fillRect(1, 1, 1, h - 2, shadow);
  } else {
    painter.fillRect(0, 0, w - 1, 1, Qt::white);
    painter.fillRect(0, 0, 1, h - 1, Qt::white);
    painter.fillRect(0, h - 1, w, 1, Qt::black);
    painter.fillRect(w - 1, 0, 1, h, Qt::black);
    painter.fillRect(1, h - 2, w - 2, 1, shadow);
    painter.fillRect(w - 2, 1, 1, h - 2, shadow);
  }
  if (hasFocus()) {
    // Black inside white reads on every tile colour.
    DrawOutline(painter, r.adjusted(3, 3, -3, -3), Qt::white);
    DrawOutline(painter, r.adjusted(4, 4, -4, -4), Qt::black);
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
