// One tile of the board: a button that shows a tile picture, can be played
// with the keyboard and tells assistive technology where it is and its colour.
#pragma once

#include <QAbstractButton>
#include <QRegion>

#include "FormHost.h"

namespace zelmora::forms {

class TileButton : public QAbstractButton {
  Q_OBJECT

 public:
  TileButton(int index, QWidget* parent);

  int index() const { return index_; }
  Picture picture() const { return picture_; }
  void setPicture(Picture picture);
  // What of the tile no tile drawn over it hides, in its own coordinates.
  QRegion shownPart() const;

  QSize sizeHint() const override;

 signals:
  // The player asked with an arrow key for the neighbouring tile.
  void moveRequested(int rowStep, int columnStep);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void describe();
  // The raised look after a release is drawn with what the click changes.
  void holdRelease();
  void showRelease();

  int index_;
  Picture picture_ = Picture::Blue;
  bool releaseHeld_ = false;
};

// "青": the colour a tile shows, as a screen reader says it.
QString ColourName(Picture picture);
// "1行目 2列目 青": what a screen reader says for a tile.
QString TileDescription(int index, Picture picture);

}  // namespace zelmora::forms
