// Painting of the game's labels from text shaped once.
#include "widgets/GameLabel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace zelmora::forms {

GameLabel::GameLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  shaped_.setTextFormat(Qt::PlainText);
  shaped_.setPerformanceHint(QStaticText::AggressiveCaching);
}

bool GameLabel::event(QEvent* event) {
  // The background is settled once the label is polished for its first show
  // and whenever its palette changes; the cycle changes only the text colour.
  if (event->type() == QEvent::Polish || event->type() == QEvent::PaletteChange) {
    setAttribute(Qt::WA_OpaquePaintEvent, autoFillBackground() && palette().color(backgroundRole()).alpha() == 255);
  }
  return QLabel::event(event);
}

void GameLabel::setCaption(const QString& caption) {
  caption_ = caption;
  describe();
}

void GameLabel::describe() {
  if (!caption_.isEmpty()) setAccessibleName(caption_ + QLatin1Char(' ') + text());
}

void GameLabel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (testAttribute(Qt::WA_OpaquePaintEvent)) painter.fillRect(rect(), palette().brush(backgroundRole()));
  // A new text repaints only what lies inside the frame, and the frame drawn
  // there would all be clipped away.
  if (!contentsRect().contains(event->rect())) drawFrame(&painter);
  if (text() != shapedText_ || font() != shapedFont_) {
    shapedText_ = text();
    shapedFont_ = font();
    shaped_.setText(shapedText_);
    shaped_.prepare(QTransform(), shapedFont_);
  }
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const QSizeF size = shaped_.size();
  // Letter spacing follows the last letter too; a text whose letters were
  // closed up (FitText) is as wide as its letters, not its advance.
  qreal width = size.width();
  if (shapedFont_.letterSpacingType() == QFont::AbsoluteSpacing) width -= shapedFont_.letterSpacing();
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
  qreal x = room.left();
  if (align & Qt::AlignRight) {
    x = room.right() + 1 - width;
  } else if (align & Qt::AlignHCenter) {
    x = room.left() + (room.width() - width) / 2;
  }
  qreal y = room.top();
  if (align & Qt::AlignBottom) {
    y = room.bottom() + 1 - size.height();
  } else if (align & Qt::AlignVCenter) {
    y = room.top() + (room.height() - size.height()) / 2;
  }
  painter.setFont(shapedFont_);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  painter.setClipRect(room);
  painter.drawStaticText(QPointF(x, y), shaped_);
}

}  // namespace zelmora::forms
