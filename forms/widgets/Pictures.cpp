// Loading and drawing of the compiled-in pictures.
#include "widgets/Pictures.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

namespace zelmora::forms {

QString PictureName(Picture picture) {
  switch (picture) {
    case Picture::Blue:
      return QStringLiteral("tile_blue");
    case Picture::Red:
      return QStringLiteral("tile_red");
    case Picture::Purple:
      return QStringLiteral("tile_purple");
  }
  return QStringLiteral("tile_blue");
}

QPixmap LoadPicture(const QString& name, qreal devicePixelRatio) {
  const bool dense = devicePixelRatio > 1.0 && QFile::exists(QStringLiteral(":/%1@2x.png").arg(name));
  const QString path = dense ? QStringLiteral(":/%1@2x.png").arg(name) : QStringLiteral(":/%1.png").arg(name);
  QPixmap pixmap;
  if (!QPixmapCache::find(path, &pixmap)) {
    // Read by Qt's own PNG reader alone: left to guess, even with the format
    // named, Qt loads every image-format plugin to ask it first.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    pixmap = QPixmap::fromImage(reader.read());
    QPixmapCache::insert(path, pixmap);
  }
  pixmap.setDevicePixelRatio(dense ? 2.0 : 1.0);
  return pixmap;
}

void DrawPicture(QPainter& painter, const QRect& target, const QString& name, qreal devicePixelRatio) {
  const QPixmap pixmap = LoadPicture(name, devicePixelRatio);
  if (pixmap.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawPixmap(target, pixmap);
  painter.restore();
}

void DrawOutline(QPainter& painter, const QRect& r, const QColor& colour) {
  if (r.width() < 2 || r.height() < 2) return;
  painter.fillRect(r.x(), r.y(), r.width(), 1, colour);
  painter.fillRect(r.x(), r.bottom(), r.width(), 1, colour);
  painter.fillRect(r.x(), r.y(), 1, r.height(), colour);
  painter.fillRect(r.right(), r.y(), 1, r.height(), colour);
}

QIcon ProgramIcon() {
  QIcon icon;
  // The two bitmaps cover normal and doubled screens; the SVG is for the
  // desktop's launchers and would need an image plugin at run time. The
  // window system takes the icon when a window is first shown, so it is
  // decoded then in any case; loaded as pixmaps, with the format named, it
  // needs no image-format plugin.
  icon.addPixmap(LoadPicture(QStringLiteral("icon"), 1.0));
  icon.addPixmap(LoadPicture(QStringLiteral("icon@2x"), 1.0));
  return icon;
}

}  // namespace zelmora::forms
