// Playing the board from the keyboard: arrow keys and Tab move between the
// tiles, Space and Enter click the focused tile, and every tile tells a
// screen reader its row, column and colour.
#include <QAccessible>
#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "widgets/TileButton.h"

namespace zelmora::forms::test {
namespace {

// Plays a running stage through key events sent to whichever widget has the focus. SetUp starts
// the run, waits until the game window is active, since an inactive window holds no application
// focus, and puts the focus on tile 0. Each test then presses keys and reads the outcome from the
// focused tile's index, the tiles' pictures or names, and the window's labels.
class Keyboard : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    startRun(Control::Command1);
    QWidget& window = s.form(Window::MainForm)->window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tile(0)->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(focused(), 0);
  }

  TileButton* tile(int i) const { return s.get<TileButton>(Window::MainForm, Control::Command1, i); }
  int focused() const {
    // Gives -1 when the focus is on something other than a tile, so a key that leaves the board
    // fails the comparison with an index.
    auto* t = qobject_cast<TileButton*>(QApplication::focusWidget());
    return t ? t->index() : -1;
  }
  void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  QString clicks() const { return s.text(Window::MainForm, Control::Label2); }

};

struct Move {
  Qt::Key key;
  int to;
};

TEST_F(Keyboard, ArrowKeysAndTabMoveAcrossTheBoardAndStayOnIt) {
  // Tile i is in column i / 5 and row i % 5.
  const Move walk[] = {
      {Qt::Key_Up, 0},     {Qt::Key_Left, 0},  {Qt::Key_Down, 1},   {Qt::Key_Right, 6}, {Qt::Key_Right, 11},
      {Qt::Key_Down, 12},  {Qt::Key_Down, 13}, {Qt::Key_Down, 14},  {Qt::Key_Down, 14}, {Qt::Key_Right, 19},
      {Qt::Key_Right, 24}, {Qt::Key_Right, 24}, {Qt::Key_Up, 23},   {Qt::Key_Left, 18},
  };
  // The repeated numbers are the edges. Down on 14, the bottom of its column, must not run on to
  // 15, and Right on 24 has no column left to go to.
  for (const Move& move : walk) {
    press(move.key);
    EXPECT_EQ(focused(), move.to);
  }
  // The walk ended on 18. From 0, Tab adds 5 along the top row up to 20 and then goes to 1, the
  // start of the second row.
  tile(0)->setFocus(Qt::OtherFocusReason);
  // Tab reads the board row by row.
  for (int expected : {5, 10, 15, 20, 1, 6}) {
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), expected);
  }
  EXPECT_EQ(clicks(), QStringLiteral("0")) << "moving must not click";
}

TEST_F(Keyboard, SpaceAndEnterClickTheFocusedTileLikeTheMouse) {
  // Tile 0 flips with its neighbours 1 (below) and 5 (right).
  const Picture before[] = {tile(0)->picture(), tile(1)->picture(), tile(5)->picture(), tile(6)->picture()};
  press(Qt::Key_Space);
  EXPECT_EQ(clicks(), QStringLiteral("1"));
  EXPECT_NE(tile(0)->picture(), before[0]);
  EXPECT_NE(tile(1)->picture(), before[1]);
  EXPECT_NE(tile(5)->picture(), before[2]);
  // Tile 6 touches tile 0 only at a corner, so it must keep its picture.
  EXPECT_EQ(tile(6)->picture(), before[3]);
  // The focus is still on tile 0, so a second click flips the same tiles back.
  press(Qt::Key_Return);
  EXPECT_EQ(clicks(), QStringLiteral("2"));
  EXPECT_EQ(tile(0)->picture(), before[0]);
  EXPECT_EQ(tile(1)->picture(), before[1]);
}

TEST_F(Keyboard, EveryTileNamesItsPlaceAndColour) {
  for (int i = 0; i < 25; ++i) {
    // Places are counted from 1: tile 7 has 7 % 5 + 1 = row 3 and 7 / 5 + 1 = column 2.
    const QString colour = QString::fromUtf16(tile(i)->picture() == Picture::Blue ? u"青" : u"赤");
    EXPECT_EQ(tile(i)->accessibleName(),
              QStringLiteral("%1行目 %2列目 ").arg(i % 5 + 1).arg(i / 5 + 1) + colour);
  }
  const QString name = tile(0)->accessibleName();
  press(Qt::Key_Space);
  EXPECT_NE(tile(0)->accessibleName(), name) << "the name follows the flip";
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(tile(0));
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->text(QAccessible::Name), tile(0)->accessibleName());
}

TEST_F(Keyboard, AWholeStageCanBeClearedWithTheKeyboard) {
  // A copy, so the loop keeps following this stage even if the module's record changes.
  const StageRecord stage = s.module.StageRec;
  // Queued before the first move, because both dialogs come up while the last tile is being
  // pressed.
  script
      .expect(QString::fromUtf16(u"パスワード"), [this](QWidget*) { Click(s.control(Window::PassForm, Control::Command1)); })
      .expect(QString::fromUtf16(u"ステージ情報"),
              [this](QWidget*) { Click(s.control(Window::JyouhouForm, Control::Command1)); });
  for (int k = 0; k < stage.MinCount; ++k) {
    // The focus goes to the right row first, then to the right column. From 0 to 13 that is Down
    // three times and Right twice.
    const int target = stage.Solution[static_cast<std::size_t>(k)];
    while (focused() % 5 < target % 5) press(Qt::Key_Down);
    while (focused() % 5 > target % 5) press(Qt::Key_Up);
    while (focused() / 5 < target / 5) press(Qt::Key_Right);
    while (focused() / 5 > target / 5) press(Qt::Key_Left);
    ASSERT_EQ(focused(), target);
    press(Qt::Key_Space);
  }
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"ステージ：2"));
}

}  // namespace
}  // namespace zelmora::forms::test
