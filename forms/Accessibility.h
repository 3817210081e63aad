// What assistive technology is told about the game's windows.
//
// The start and game windows are frames, the dialogs dialogs and the message
// boxes alerts, each named by its title. Every window lists what a player can
// see, in the order the eye reads it (top to bottom, then left to right),
// which is also the order the focus moves in. The board is a 5 x 5 table, read
// row by row, whose cells are the tiles (or, while the answer is replayed, the
// pictures over them). Hidden windows, hidden controls and decoration are out
// of the tree, and an object out of the tree says nothing when it changes.
#pragma once

#include <array>

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "Board.h"

namespace zelmora::forms {

// Call once, after the QApplication exists and before any window is built.
void InstallAccessibility();

// Whether a screen reader is told of `event`. A change to what does not show
// (a hidden picture, a window being built or closed) is not news to it: it
// finds the object as it is when it shows.
bool ReaderHears(const QAccessibleEvent& event);

// A text with its mnemonic as a reader should say it: "終了(&X)" is "終了",
// "トピックの検索(&Ｔ)" is "トピックの検索", "&OK" is "OK". The key itself is
// told to the reader as the control's shortcut.
QString PlainName(const QString& text);

// The board in the accessibility tree: a table of 5 rows and 5 columns over
// the tiles of the game window's client area. It is an object of its own,
// not a widget: the tiles stay children of the client area, where the layout
// places them.
class TileBoard : public QObject {
  Q_OBJECT

 public:
  explicit TileBoard(QWidget& client);

  // Tile i of the board (numbered down each column) and its replay picture.
  void setCell(int index, QWidget* tile, QWidget* overlay);

  QWidget& client() const { return client_; }
  // What shows at row, column: the tile, or its replay picture while the
  // tile is hidden; none if neither shows.
  QWidget* cellAt(int row, int column) const;
  // Whether `widget` is one of the board's tiles or pictures, and where.
  bool holds(const QWidget* widget) const;
  int rowOf(const QWidget* widget) const;
  int columnOf(const QWidget* widget) const;

 private:
  int indexOf(const QWidget* widget) const;

  QWidget& client_;
  std::array<QPointer<QWidget>, kTileCount> tiles_;
  std::array<QPointer<QWidget>, kTileCount> overlays_;
};

}  // namespace zelmora::forms
