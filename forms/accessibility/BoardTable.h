// The board in the accessibility tree: a table of 5 rows and 5 columns, read
// row by row, whose cells are the tiles, or the replay's pictures while the
// tiles are hidden. A reader presses a tile's cell to play it. After a move
// the tile that keeps the focus names its new colour, and describes the new
// count ("クリック回数 3"), which a reader says as news of the focused
// object; the description goes again with the focus.
#pragma once

#include <array>

#include <QAccessibleInterface>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "Board.h"

namespace zelmora::forms {

// The table over the tiles of the game window's client area. It is an
// object of its own, not a widget: the tiles stay children of the client
// area, where the layout places them.
class BoardTable : public QObject {
  Q_OBJECT

 public:
  explicit BoardTable(QWidget& client);

  // Tile i of the board (numbered down each column) and its replay picture.
  void setCell(int index, QWidget* tile, QWidget* overlay);
  // The label that counts the moves.
  void setCounter(QWidget* counter) { counter_ = counter; }

  QWidget& client() const { return client_; }
  // What shows at row, column: the tile, or its replay picture while the
  // tile is hidden; none if neither shows.
  QWidget* cellAt(int row, int column) const;
  // Whether `widget` is one of the board's tiles or pictures, and where.
  bool holds(const QWidget* widget) const;
  int rowOf(const QWidget* widget) const;
  int columnOf(const QWidget* widget) const;
  // What the last move did, told by the tile played while it keeps the
  // focus; empty for any other.
  QString news(const QWidget* cell) const;
  // The same, told by the board.
  QString news() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int indexOf(const QWidget* widget) const;
  void played(QWidget* tile);
  void tell(QWidget* tile);

  QWidget& client_;
  std::array<QPointer<QWidget>, kTileCount> tiles_;
  std::array<QPointer<QWidget>, kTileCount> overlays_;
  QPointer<QWidget> counter_;
  QPointer<QWidget> played_;
  // Windows the board's window gave way to, counted when a tile is pressed.
  unsigned windowChanges_ = 0;
  unsigned pressedAt_ = 0;
};

// The interface of the board itself, or of a tile or picture (a cell when it
// is on a board); none for any other object.
QAccessibleInterface* BoardInterface(QObject* object);

}  // namespace zelmora::forms
