// What a click on the board repaints: the tiles it flips and the counter,
// nothing more, and the board it leaves on the screen is the one a full
// repaint draws, the overlapping tile edges included.
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "Board.h"
#include "TestSupport.h"
#include "widgets/TileButton.h"

namespace zelmora::forms::test {
namespace {

// Every widget of a window that is repainted, from the moment it is made.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget& window) {
    window.installEventFilter(this);
    for (QWidget* child : window.findChildren<QWidget*>()) child->installEventFilter(this);
  }
  QSet<QObject*> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.insert(watched);
    return false;
  }
};

// The tiles a click on tile `i` flips: itself and its neighbours in its row
// and its column.
QList<int> Flipped(int i) {
  QList<int> flipped{i};
  const int row = TileRow(i);
  const int column = TileColumn(i);
  if (row > 0) flipped << TileAt(row - 1, column);
  if (row + 1 < kBoardSide) flipped << TileAt(row + 1, column);
  if (column > 0) flipped << TileAt(row, column - 1);
  if (column + 1 < kBoardSide) flipped << TileAt(row, column + 1);
  return flipped;
}

// How often each widget of a window gets events of one type.
class EventCounter : public QObject {
 public:
  EventCounter(QWidget& window, QEvent::Type type, QHash<QObject*, int>& counts) : type_(type), counts_(counts) {
    window.installEventFilter(this);
    for (QWidget* child : window.findChildren<QWidget*>()) child->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == type_) ++counts_[watched];
    return false;
  }

 private:
  QEvent::Type type_;
  QHash<QObject*, int>& counts_;
};

class Repaint : public WindowsTest {
 protected:
  TileButton* tile(int i) const { return s.get<TileButton>(Window::MainForm, Control::Command1, i); }
};

// A tile in each corner, on each edge and in the middle: the shown part of a
// tile ends where its neighbours are drawn over it, and the return key
// clicks without the pressed look, so the click paints nothing else.
TEST_F(Repaint, AClickRepaintsOnlyTheTilesItFlipsAndTheCounter) {
  startRun(Control::Command1);
  QWidget& window = *tile(0)->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QObject* counter = s.control(Window::MainForm, Control::Label2);
  for (const int clicked : {0, 4, 12, 20, 24, 2, 10}) {
    if (!tile(clicked)->hasFocus()) {
      // The focus frame moves first, in a repaint of its own.
      PaintRecorder moved(window);
      tile(clicked)->setFocus();
      ASSERT_TRUE(QTest::qWaitFor([&] { return moved.painted.contains(tile(clicked)); }, 5000));
    }
    PaintRecorder recorder(window);
    QTest::keyClick(tile(clicked), Qt::Key_Return);
    QSet<QObject*> expected{counter};
    for (const int flipped : Flipped(clicked)) expected.insert(tile(flipped));
    // Qt repaints every widget marked since the last pass in one go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.painted.contains(expected); }, 5000)) << "tile " << clicked;
    QStringList extra;
    for (QObject* widget : recorder.painted - expected) {
      const auto* other = qobject_cast<TileButton*>(widget);
      extra << (other ? QStringLiteral("tile %1").arg(other->index()) : QString::fromLatin1(widget->metaObject()->className()));
    }
    EXPECT_TRUE(extra.isEmpty()) << "a click on tile " << clicked << " also repaints " << extra.join(u", ").toStdString();
    // What the screen holds after the partial repaint is what a full one draws.
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, full) << "after a click on tile " << clicked;
  }
}

// Clicked with the mouse, the tile is drawn pressed, then drawn once more,
// raised and flipped, with its neighbours; let go off the tile, it is drawn
// raised again and nothing flips. Either way the screen ends as a full
// repaint draws it.
TEST_F(Repaint, AMouseClickDrawsThePressedTileAgainOnlyOnceItIsLetGo) {
  startRun(Control::Command1);
  QWidget& window = *tile(0)->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QObject* counter = s.control(Window::MainForm, Control::Label2);
  struct Case {
    int tile;
    bool letGoOnIt;
  };
  for (const Case c : {Case{12, true}, Case{0, true}, Case{24, false}, Case{7, true}}) {
    TileButton* pressed = tile(c.tile);
    const Picture before = pressed->picture();
    QTest::mousePress(pressed, Qt::LeftButton, {}, QPoint(16, 16));
    ASSERT_TRUE(pressed->isDown());
    QCoreApplication::processEvents();
    // Counting paints of each widget from the release on.
    QHash<QObject*, int> paints;
    EventCounter counting(window, QEvent::Paint, paints);
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, c.letGoOnIt ? QPoint(16, 16) : QPoint(-40, -40));
    EXPECT_FALSE(pressed->isDown());
    EXPECT_TRUE(pressed->updatesEnabled()) << "tile " << c.tile;
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.value(pressed) > 0; }, 5000)) << "tile " << c.tile;
    // A second pass would have been asked for by now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.value(pressed), 1) << "tile " << c.tile;
    if (c.letGoOnIt) {
      EXPECT_NE(pressed->picture(), before) << "tile " << c.tile;
      for (const int flipped : Flipped(c.tile)) EXPECT_EQ(paints.value(tile(flipped)), 1) << "tile " << flipped;
      EXPECT_EQ(paints.value(counter), 1) << "after tile " << c.tile;
    } else {
      EXPECT_EQ(pressed->picture(), before) << "tile " << c.tile;
      EXPECT_EQ(paints.size(), 1) << "let go off tile " << c.tile;
    }
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, full) << "after a click on tile " << c.tile;
  }
}

}  // namespace
}  // namespace zelmora::forms::test
