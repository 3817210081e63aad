#include "accessibility/BoardTable.h"

#include <algorithm>
#include <vector>

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QEvent>

#include "widgets/PictureBox.h"
#include "widgets/Pictures.h"
#include "widgets/TileButton.h"

namespace zelmora::forms {
namespace {

QRect GlobalRect(const QWidget& widget) { return {widget.mapToGlobal(QPoint(0, 0)), widget.size()}; }

BoardTable* BoardOf(const QWidget* widget) {
  QWidget* parent = widget ? widget->parentWidget() : nullptr;
  if (!parent) return nullptr;
  auto* board = parent->findChild<BoardTable*>(QString(), Qt::FindDirectChildrenOnly);
  return board && board->holds(widget) ? board : nullptr;
}

// The board: a 5 x 5 table of the tiles that show, read row by row.
class BoardAccessible : public QAccessibleObject, public QAccessibleTableInterface {
 public:
  explicit BoardAccessible(BoardTable* board) : QAccessibleObject(board) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleObject::interface_cast(type);
  }

  QAccessible::Role role() const override { return QAccessible::Table; }
  QAccessible::State state() const override { return {}; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description) return board().news();
    return t == QAccessible::Name ? QString::fromUtf16(u"盤面") : QString();
  }
  QWindow* window() const override { return board().client().window()->windowHandle(); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(&board().client()); }

  QRect rect() const override {
    QRect place;
    for (QWidget* cell : cells()) place |= GlobalRect(*cell);
    return place;
  }

  int childCount() const override { return static_cast<int>(cells().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<QWidget*> shown = cells();
    if (index < 0 || index >= static_cast<int>(shown.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(shown[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const std::vector<QWidget*> shown = cells();
    const auto found = std::find(shown.begin(), shown.end(), child->object());
    return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
  }

  // Table: rows and columns of the board, numbered as the tiles name them.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    return QAccessible::queryAccessibleInterface(board().cellAt(row, column));
  }
  int columnCount() const override { return kBoardSide; }
  int rowCount() const override { return kBoardSide; }
  QString columnDescription(int column) const override { return QStringLiteral("%1列目").arg(column + 1); }
  QString rowDescription(int row) const override { return QStringLiteral("%1行目").arg(row + 1); }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  BoardTable& board() const { return *static_cast<BoardTable*>(object()); }

  std::vector<QWidget*> cells() const {
    std::vector<QWidget*> shown;
    for (int row = 0; row < kBoardSide; ++row) {
      for (int column = 0; column < kBoardSide; ++column) {
        if (QWidget* cell = board().cellAt(row, column)) shown.push_back(cell);
      }
    }
    return shown;
  }
};

// A tile, or a picture. On the board it is a cell, which a reader can press
// if it is a tile; elsewhere a picture is a graphic. Which it is is asked
// each time: the interface may be made before the board knows its cells.
class CellAccessible : public QAccessibleWidget, public QAccessibleTableCellInterface {
 public:
  explicit CellAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface && board()) return static_cast<QAccessibleTableCellInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // A tile is a button wherever it is: a reader that moves through a table's
  // cells reads a whole row each time the row changes, where a player
  // moving up or down the board wants the one tile the focus reaches. The
  // board's table still finds it by its row and column.
  QAccessible::Role role() const override {
    if (tile()) return QAccessible::Button;
    return board() ? QAccessible::Cell : QAccessible::Graphic;
  }

  QAccessibleInterface* parent() const override {
    if (BoardTable* on = board()) return QAccessible::queryAccessibleInterface(on);
    return QAccessibleWidget::parent();
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description) {
      if (BoardTable* on = board()) return on->news(widget());
    }
    // A picture on the board is named as the tile it shows: its place and
    // the colour it shows ("1行目 2列目 紫"); any other picture by what it
    // has been given, which is nothing for decoration.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      auto* picture = qobject_cast<PictureBox*>(widget());
      if (BoardTable* on = board(); on && picture) {
        const int index = TileAt(on->rowOf(picture), on->columnOf(picture));
        for (Picture shown : {Picture::Blue, Picture::Red, Picture::Purple}) {
          if (picture->pictureName() == PictureName(shown)) return TileDescription(index, shown);
        }
      }
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (tile() && tile()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      // Played on the next turn of the event loop, as a key press would be:
      // the reader has its answer before any window the move opens.
      if (TileButton* button = tile(); button && button->isEnabled() && button->isVisible()) {
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
      }
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return board() ? board()->columnOf(widget()) : -1; }
  int rowIndex() const override { return board() ? board()->rowOf(widget()) : -1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return board() ? parent() : nullptr; }

 private:
  TileButton* tile() const { return qobject_cast<TileButton*>(widget()); }
  BoardTable* board() const { return BoardOf(widget()); }
};

}  // namespace

QAccessibleInterface* BoardInterface(QObject* object) {
  if (auto* board = qobject_cast<BoardTable*>(object)) return new BoardAccessible(board);
  if (qobject_cast<TileButton*>(object) || qobject_cast<PictureBox*>(object)) {
    return new CellAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

BoardTable::BoardTable(QWidget& client) : QObject(&client), client_(client) {}

void BoardTable::setCell(int index, QWidget* tile, QWidget* overlay) {
  if (!IsTile(index)) return;
  tiles_[static_cast<std::size_t>(index)] = tile;
  overlays_[static_cast<std::size_t>(index)] = overlay;
  if (auto* button = qobject_cast<TileButton*>(tile)) {
    button->installEventFilter(this);
    // The game makes the move when the tile is clicked, and the move is
    // told on the next turn of the event loop, when the tiles and the
    // counter show it. A move that opened a window on the way (the clear
    // notice) is told by that window instead.
    connect(button, &TileButton::pressed, this, [this] { pressedAt_ = windowChanges_; });
    connect(button, &TileButton::clicked, this, [this, button] {
      if (pressedAt_ != windowChanges_) return;
      QMetaObject::invokeMethod(
          this, [this, played = QPointer<QWidget>(button)] { this->played(played); }, Qt::QueuedConnection);
    });
  }
}

void BoardTable::played(QWidget* tile) {
  if (!tile || !tile->isVisible() || !tile->hasFocus() || !tile->isActiveWindow() || !QAccessible::isActive()) return;
  played_ = tile;
  tell(tile);
}

// Told by the tile, for a reader that hears news of the focused object
// alone, and by the board around it, for one that hears the news of the
// focused object's ancestors, and takes the tile's own new name as the
// news of the tile.
void BoardTable::tell(QWidget* tile) {
  QAccessibleEvent byTile(tile, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&byTile);
  QAccessibleEvent byBoard(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&byBoard);
}

bool BoardTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) ++windowChanges_;
  if ((event->type() == QEvent::FocusOut || event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) &&
      watched == played_) {
    QWidget* tile = played_;
    played_ = nullptr;
    tell(tile);
  }
  return QObject::eventFilter(watched, event);
}

QString BoardTable::news(const QWidget* cell) const { return cell && cell == played_ ? news() : QString(); }

QString BoardTable::news() const {
  auto* tile = qobject_cast<const TileButton*>(played_.data());
  if (!tile || !counter_) return {};
  QAccessibleInterface* counter = QAccessible::queryAccessibleInterface(counter_.data());
  return counter ? counter->text(QAccessible::Name) : QString();
}

QWidget* BoardTable::cellAt(int row, int column) const {
  if (row < 0 || row >= kBoardSide || column < 0 || column >= kBoardSide) return nullptr;
  const auto index = static_cast<std::size_t>(TileAt(row, column));
  for (QWidget* cell : {tiles_[index].data(), overlays_[index].data()}) {
    if (cell && !cell->isHidden()) return cell;
  }
  return nullptr;
}

int BoardTable::indexOf(const QWidget* widget) const {
  if (!widget) return -1;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    if (tiles_[i] == widget || overlays_[i] == widget) return static_cast<int>(i);
  }
  return -1;
}

bool BoardTable::holds(const QWidget* widget) const { return indexOf(widget) >= 0; }
int BoardTable::rowOf(const QWidget* widget) const { return holds(widget) ? TileRow(indexOf(widget)) : -1; }
int BoardTable::columnOf(const QWidget* widget) const { return holds(widget) ? TileColumn(indexOf(widget)) : -1; }

}  // namespace zelmora::forms
