// Drawing and keyboard handling of a board tile.
#include "widgets/TileButton.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVarLengthArray>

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
  // Connected first, so the raised look is due before anyone hears of the
  // click and perhaps opens a window over the board.
  connect(this, &QAbstractButton::released, this, &TileButton::showRelease);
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

namespace {

// `shown` less `over` where what is left is still a rectangle: `over` covers
// it whole, or one side of it from end to end. False where it is not.
bool CutRectangle(QRect& shown, const QRect& over) {
  const bool acrossWidth = over.left() <= shown.left() && over.right() >= shown.right();
  const bool acrossHeight = over.top() <= shown.top() && over.bottom() >= shown.bottom();
  if (acrossWidth && acrossHeight) {
    shown = QRect();
  } else if (acrossHeight && over.right() >= shown.right()) {
    shown.setRight(over.left() - 1);
  } else if (acrossHeight && over.left() <= shown.left()) {
    shown.setLeft(over.right() + 1);
  } else if (acrossWidth && over.bottom() >= shown.bottom()) {
    shown.setBottom(over.top() - 1);
  } else if (acrossWidth && over.top() <= shown.top()) {
    shown.setTop(over.bottom() + 1);
  } else {
    return false;
  }
  return true;
}

}  // namespace

QRegion TileButton::shownPart() const {
  const QWidget* parent = parentWidget();
  if (!parent) return QRegion(rect());
  const QObjectList& siblings = parent->children();
  // Siblings stand in the order they are stacked: later ones are drawn over
  // this one, and only an opaque one hides what lies under it.
  auto above = std::find(siblings.begin(), siblings.end(), static_cast<const QObject*>(this));
  if (above == siblings.end()) return QRegion(rect());
  // On the board the tiles over this one cover a whole side of it each, and
  // what is left stays a rectangle, which needs no region sums; a region
  // takes over only where an overlap cuts a corner or a hole. A corner that
  // one side's cut takes away with it is no longer an overlap then, so the
  // sides go first, whatever order the siblings are stacked in.
  // Few siblings are drawn over a tile: its neighbours to the right and
  // below, and the picture that stands in for it.
  QVarLengthArray<QRect, 4> overs;
  const QRect place = geometry();
  while (++above != siblings.end()) {
    // Most siblings lie elsewhere on the window: their edges tell at once.
    if (!(*above)->isWidgetType()) continue;
    const auto* widget = static_cast<const QWidget*>(*above);
    const QRect& there = widget->geometry();
    if (there.left() > place.right() || there.right() < place.left() || there.top() > place.bottom() ||
        there.bottom() < place.top() || there.isEmpty()) {
      continue;
    }
    if (widget->isVisible() && widget->testAttribute(Qt::WA_OpaquePaintEvent) && !widget->isWindow()) {
      overs.append(there.translated(-place.topLeft()));
    }
  }
  QRect shownRect = rect();
  for (bool cut = true; cut;) {
    cut = false;
    for (auto over = overs.begin(); over != overs.end();) {
      if (!over->intersects(shownRect)) {
        over = overs.erase(over);
      } else if (CutRectangle(shownRect, *over)) {
        over = overs.erase(over);
        cut = true;
      } else {
        ++over;
      }
    }
  }
  QRegion shown(shownRect);
  for (const QRect& over : overs) shown -= over;
  return shown;
}

QSize TileButton::sizeHint() const { return {33, 33}; }

void TileButton::describe() { setAccessibleName(TileDescription(index_, picture_)); }

namespace {

// A tile as it looks, raised or pressed, with the focus or without: the
// picture, the button's edges and the focus frame.
void DrawTile(QPainter& painter, const QRect& r, Picture picture, bool down, bool focus, qreal devicePixelRatio) {
  // The picture fills the button; a pressed tile shifts it by a pixel.
  DrawPicture(painter, down ? r.translated(1, 1) : r, PictureName(picture), devicePixelRatio);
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
  if (focus) {
    // Black inside white reads on every tile colour.
    DrawOutline(painter, r.adjusted(3, 3, -3, -3), Qt::white);
    DrawOutline(painter, r.adjusted(4, 4, -4, -4), Qt::black);
  }
}

// Every tile of a colour looks the same, so each look is drawn once and
// copied after that: a click repaints five tiles and the pressed one, and a
// copy of a finished tile costs a fraction of drawing its picture and edges.
// Kept as images, which need no window system when they are freed at exit.
class TileLooks {
 public:
  // The finished look, drawn now if the size or the pixel density is new;
  // null where a copy would not land on whole device pixels.
  const QImage* find(QSize size, Picture picture, bool down, bool focus, qreal devicePixelRatio) {
    // At a fractional density a copy's edges would be resampled where the
    // direct drawing's are not.
    if (devicePixelRatio < 1.0 || devicePixelRatio != std::floor(devicePixelRatio)) return nullptr;
    const auto slot = static_cast<std::size_t>(static_cast<int>(picture) * 4 + (down ? 2 : 0) + (focus ? 1 : 0));
    if (slot >= looks_.size()) return nullptr;
    Look& look = looks_[slot];
    if (look.image.isNull() || look.size != size || look.image.devicePixelRatio() != devicePixelRatio) {
      const QSize pixels(static_cast<int>(size.width() * devicePixelRatio),
                         static_cast<int>(size.height() * devicePixelRatio));
      look.image = QImage(pixels, QImage::Format_RGB32);
      look.image.setDevicePixelRatio(devicePixelRatio);
      look.image.fill(Qt::black);
      look.size = size;
      QPainter painter(&look.image);
      DrawTile(painter, QRect(QPoint(0, 0), size), picture, down, focus, devicePixelRatio);
    }
    return &look.image;
  }

 private:
  struct Look {
    QImage image;
    QSize size;
  };
  std::array<Look, 12> looks_;
};

TileLooks& Looks() {
  static TileLooks looks;
  return looks;
}

}  // namespace

void TileButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  const bool down = isDown();
  const bool focus = hasFocus();
  const qreal ratio = devicePixelRatioF();
  if (const QImage* look = Looks().find(r.size(), picture_, down, focus, ratio)) {
    painter.drawImage(QPoint(0, 0), *look);
  } else {
    DrawTile(painter, r, picture_, down, focus, ratio);
  }
}

// A released button draws itself raised at once, and shows that on the
// screen, before it says it was clicked; a click on a tile then flips it and
// draws it again. Held back until the button says it was released, the
// raised look is drawn once, in the same pass as the flipped tiles. Whatever
// the release did, the tile is drawn as it is once the release is handled.
void TileButton::holdRelease() {
  // Where something else keeps the tile from repainting, it is left to that.
  if (!isDown() || !updatesEnabled()) return;
  releaseHeld_ = true;
  setUpdatesEnabled(false);
}

void TileButton::showRelease() {
  if (!releaseHeld_) return;
  releaseHeld_ = false;
  // Asks for the whole tile again: the parts its neighbours cover are theirs
  // to draw, and a click repaints those neighbours anyway.
  setUpdatesEnabled(true);
}

void TileButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) holdRelease();
  QAbstractButton::mouseReleaseEvent(event);
  showRelease();
}

void TileButton::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) holdRelease();
  QAbstractButton::keyReleaseEvent(event);
  showRelease();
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
