// The pictures compiled into the program: tiles, the title banner and the
// program icon, each with a double-size variant for high-density screens.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "FormHost.h"

class QColor;
class QPainter;

namespace zelmora::forms {

// Resource base name of a tile picture, e.g. "tile_blue".
QString PictureName(Picture picture);

// The picture `name` for a screen of the given pixel ratio: the @2x file when
// the ratio is above 1 and one exists, else the plain one.
QPixmap LoadPicture(const QString& name, qreal devicePixelRatio);

// Draws `name` into `target` without smoothing, so solid squares stay solid
// squares at any scale.
void DrawPicture(QPainter& painter, const QRect& target, const QString& name, qreal devicePixelRatio);

// A one-pixel outline just inside `r`, drawn as filled rectangles so that it
// stays whole pixels at any scale; nothing for a rectangle too small to hold one.
void DrawOutline(QPainter& painter, const QRect& r, const QColor& colour);

QIcon ProgramIcon();

}  // namespace zelmora::forms
