// Whole runs played with real clicks on the real windows: a cleared stage,
// a failure over the click limit, giving up, continuing by password, the
// stage select and the IQ result.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "widgets/TileButton.h"

namespace zelmora::forms::test {
namespace {

// Plays whole runs through the real windows and checks what they show against the stage record in
// s.module. Tiles are clicked by index, and solve() replays the record's own solution, so no test
// carries fixed moves for a stage. Dialogs are answered by script, and its steps have to be queued
// before the click or key that opens the first of them, since the answers run while that call is
// still under way. Each test then checks script.finished() before it trusts what the windows show.
class Play : public WindowsTest {
 protected:
  void clickTile(int i) { Click(s.control(Window::MainForm, Control::Command1, i)); }

  // Plays the stored solution of the stage on the board.
  void solve() {
    // A copy, because the last click clears the stage and StageRec then holds the next one, while
    // the loop condition still has to read the MinCount of the stage being solved.
    const StageRecord stage = s.module.StageRec;
    for (int k = 0; k < stage.MinCount; ++k) clickTile(stage.Solution[static_cast<std::size_t>(k)]);
  }

  // The board on screen, as the tile buttons show it.
  std::vector<Picture> board() const {
    // Position i in the result is the tile with control index i, the same order as boardOf(), so
    // the two can be compared whole.
    std::vector<Picture> shown;
    for (int i = 0; i < 25; ++i) shown.push_back(s.get<TileButton>(Window::MainForm, Control::Command1, i)->picture());
    return shown;
  }

  static std::vector<Picture> boardOf(const StageRecord& stage) {
    std::vector<Picture> cells;
    // Only kBlue becomes blue; every other cell value counts as red.
    for (int i = 0; i < 25; ++i) cells.push_back(stage.Cells[static_cast<std::size_t>(i)] == kBlue ? Picture::Blue : Picture::Red);
    return cells;
  }

};

TEST_F(Play, ClearingAStageShowsItsPasswordThenTheNextStage) {
  startRun(Control::Command1);
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"ステージ：1"));
  EXPECT_EQ(s.text(Window::MainForm, Control::Label2), QStringLiteral("0"));
  EXPECT_EQ(board(), boardOf(s.module.StageRec));

  // The index is one less than the stage number: Passwords[1] belongs to stage 2, and both windows
  // below must show it once stage 1 is cleared.
  const QString password = Str(s.module.Passwords[1]);
  // Both windows belong to the last click of the loop below, so their steps are queued before it.
  // The information window already describes stage 2.
  script
      .expect(QString::fromUtf16(u"パスワード"),
              [&](QWidget*) {
                EXPECT_EQ(s.text(Window::PassForm, Control::Label2), QString::fromUtf16(u"最小カウントでクリアーです。"));
                EXPECT_EQ(s.text(Window::PassForm, Control::Label1), QString::fromUtf16(u"パスワード ：  ") + password);
                Click(s.control(Window::PassForm, Control::Command1));
              })
      .expect(kInfo, [&](QWidget*) {
        EXPECT_EQ(s.text(Window::JyouhouForm, Control::Label1), QStringLiteral("2"));
        EXPECT_EQ(s.text(Window::JyouhouForm, Control::Label5), password);
        Click(s.control(Window::JyouhouForm, Control::Command1));
      });
  const StageRecord first = s.module.StageRec;
  for (int k = 0; k < first.MinCount; ++k) {
    clickTile(first.Solution[static_cast<std::size_t>(k)]);
    // The last click is left out because the counter is back at 0 for the next stage by the time
    // it returns. With a MinCount of 4, the counter is checked after clicks 1, 2 and 3.
    if (k + 1 < first.MinCount) {
      EXPECT_EQ(s.text(Window::MainForm, Control::Label2), QString::number(k + 1));
    }
  }
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"ステージ：2"));
  EXPECT_EQ(s.text(Window::MainForm, Control::Label2), QStringLiteral("0"));
  EXPECT_EQ(board(), boardOf(s.module.StageRec));
}

TEST_F(Play, TooManyClicksFailAndTheStageStartsAgain) {
  startRun(Control::Command1);
  // The hardest difficulty allows only the minimum; two extra clicks on one
  // tile cancel out on the board but still count.
  script
      .expect(QString::fromUtf16(u"オプション設定"),
              [&](QWidget*) {
                // The option index starts at 0 and the level shown at 1, so option 2 appears as
                // "3" in the information window. At that level the limit shown equals MinCount.
                Click(s.control(Window::OptionForm, Control::Option1, 2));
                Click(s.control(Window::OptionForm, Control::Command1));
              })
      .expect(kInfo, [&](QWidget*) {
        EXPECT_EQ(s.text(Window::JyouhouForm, Control::Label6), QStringLiteral("3"));
        EXPECT_EQ(s.text(Window::JyouhouForm, Control::Label3), QString::number(s.module.StageRec.MinCount));
        Click(s.control(Window::JyouhouForm, Control::Command1));
      });
  PressKey(s, Window::MainForm, Qt::Key_F4);
  // Stops here if a step is left over, since the steps queued next would otherwise wait behind it
  // and meet the wrong window.
  ASSERT_TRUE(script.finished());

  script.message(QString::fromUtf16(u"残念････"), QString::fromUtf16(u"おしいっ！!  クリック回数が多すぎます。"), QStringLiteral("OK"))
      .expect(kInfo, [&](QWidget*) { Click(s.control(Window::JyouhouForm, Control::Command1)); });
  clickTile(12);
  clickTile(12);
  // With the two clicks above, the run takes MinCount + 2 clicks against a limit of MinCount; for
  // a MinCount of 4 that is 6 against 4.
  solve();
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"ステージ：1"));
  // A 0 here also shows that the failure comes with the click that solves the board. Had it come
  // at the first click over the limit, the click left over would have counted on the restarted
  // stage and the label would read 1.
  EXPECT_EQ(s.text(Window::MainForm, Control::Label2), QStringLiteral("0"));
  EXPECT_EQ(board(), boardOf(s.module.StageRec));
}

TEST_F(Play, GivingUpAsksFirstAndYesReturnsToTheTitle) {
  startRun(Control::Command1);
  // One click first, so that board and counter differ from a fresh stage; a No that restarted the
  // stage would then be noticed.
  clickTile(0);
  const std::vector<Picture> before = board();

  const QString question = QString::fromUtf16(u"本当にギブアップしますか？");
  script.message(QStringLiteral("Zelmora"), question, kNo);
  Click(s.control(Window::MainForm, Control::Command2));
  ASSERT_TRUE(script.finished());
  EXPECT_EQ(board(), before);
  EXPECT_EQ(s.text(Window::MainForm, Control::Label2), QStringLiteral("1"));

  // Closing the question by its frame is a No as well.
  script.expect(QStringLiteral("Zelmora"), [](QWidget* box) { box->close(); });
  Click(s.control(Window::MainForm, Control::Command2));
  ASSERT_TRUE(script.finished());
  EXPECT_TRUE(s.host.isOpen(Window::MainForm));
  EXPECT_EQ(board(), before);

  script.message(QStringLiteral("Zelmora"), question, kYes);
  Click(s.control(Window::MainForm, Control::Command2));
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(s.host.isOpen(Window::MainForm));
  EXPECT_TRUE(s.host.isOpen(Window::StartForm));
  // Giving up ends the run but not the program.
  EXPECT_FALSE(s.host.ended());
}

TEST_F(Play, APasswordTypedWithEnterContinuesAtItsStage) {
  startRun(Control::Command1);
  // Passwords[3] goes with stage 4. Any blanks at its ends are trimmed here, while the stage
  // select test types its password as stored; both forms have to be accepted.
  const QString password = Str(s.module.Passwords[3]).trimmed();
  script
      .expect(QString::fromUtf16(u"パスワード入力"),
              [&](QWidget*) {
                auto* text1 = s.get<QLineEdit>(Window::PasswdForm, Control::Text1);
                ASSERT_NE(text1, nullptr);
                Type(text1, password);
                // The field shows one asterisk for each character typed, so the lengths must agree
                // as well.
                EXPECT_EQ(text1->displayText(), QString(password.size(), QLatin1Char('*')));
                // The key goes to the field itself and OK is never clicked, so this covers
                // confirming with the keyboard alone.
                QTest::keyClick(text1, Qt::Key_Return);
              })
      .expect(kInfo, [&](QWidget*) {
        EXPECT_EQ(s.text(Window::JyouhouForm, Control::Label1), QStringLiteral("4"));
        Click(s.control(Window::JyouhouForm, Control::Command1));
      });
  PressKey(s, Window::MainForm, Qt::Key_F1);
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(s.host.isOpen(Window::PasswdForm));
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"ステージ：4"));
}

TEST_F(Play, TheFinalPasswordOpensTheStageSelect) {
  startRun(Control::Command1);
  script
      .expect(QString::fromUtf16(u"パスワード入力"),
              [&](QWidget*) {
                // Index 35 is the entry after those of the 35 stages, so it leads to the choice of
                // a stage instead of to a stage of its own.
                Type(s.get<QLineEdit>(Window::PasswdForm, Control::Text1), Str(s.module.Passwords[35]));
                Click(s.control(Window::PasswdForm, Control::Command1));
              })
      .expect(QString::fromUtf16(u"ステージセレクト"),
              [&](QWidget*) {
                auto* combo = s.get<QComboBox>(Window::SelectForm, Control::combo1);
                ASSERT_NE(combo, nullptr);
                EXPECT_EQ(combo->count(), 35);
                EXPECT_EQ(combo->itemText(0), QStringLiteral("1"));
                EXPECT_EQ(combo->itemText(34), QStringLiteral("35"));
                // In Qt an index of -1 means that no item is selected.
                EXPECT_EQ(combo->currentIndex(), -1);
                // OK with nothing chosen is refused and the dialog stays.
                Click(s.control(Window::SelectForm, Control::Command1));
              })
      .message(QStringLiteral("Zelmora"), QString::fromUtf16(u"ちゃんと入力しろよっ！！"), QStringLiteral("OK"))
      .expect(QString::fromUtf16(u"ステージセレクト"),
              [&](QWidget*) {
                // This is the same dialog, active again once the message box has closed. The
                // script counts that as a new appearance, so it needs a second step with the same
                // title. The stage is looked up by its text because item 0 is stage 1.
                auto* combo = s.get<QComboBox>(Window::SelectForm, Control::combo1);
                combo->setCurrentIndex(combo->findText(QStringLiteral("12")));
                Click(s.control(Window::SelectForm, Control::Command1));
              })
      .expect(kInfo, [&](QWidget*) {
        EXPECT_EQ(s.text(Window::JyouhouForm, Control::Label1), QStringLiteral("12"));
        Click(s.control(Window::JyouhouForm, Control::Command1));
      });
  PressKey(s, Window::MainForm, Qt::Key_F1);
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(s.host.isOpen(Window::SelectForm));
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"ステージ：12"));
}

TEST_F(Play, TheIqResultCountsUpThenCyclesAndOkReturnsToTheTitle) {
  startRun(Control::Command2);
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"IQ挑戦中：1"));
  // Read before solve(), which moves StageRec on to the next stage. Only this one stage is solved,
  // so its points are the whole result expected at the end.
  const std::int16_t points = s.module.StageRec.Points;
  // In an IQ run a cleared stage leads straight to the information window, with no password window
  // before it.
  script.expect(QString::fromUtf16(u"ステージ情報"), [&](QWidget*) {
    Click(s.control(Window::JyouhouForm, Control::Command1));
  });
  solve();
  ASSERT_TRUE(script.finished());
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"IQ挑戦中：2"));

  // One click on the give-up button brings both boxes, the question and then the announcement, so
  // both steps are queued together.
  script.message(QStringLiteral("Zelmora"), QString::fromUtf16(u"本当にギブアップしますか？"), kYes)
      .message(QStringLiteral("Zelmora"), QString::fromUtf16(u"ＩＱ診断結果発表！！"), QStringLiteral("OK"));
  Click(s.control(Window::MainForm, Control::Command2));
  ASSERT_TRUE(script.finished());
  ASSERT_TRUE(s.host.isOpen(Window::IQForm));
  EXPECT_FALSE(s.host.isOpen(Window::MainForm));

  auto* ok = s.get<QPushButton>(Window::IQForm, Control::Command1);
  auto* timer1 = s.get<QTimer>(Window::IQForm, Control::Timer1);
  auto* timer2 = s.get<QTimer>(Window::IQForm, Control::Timer2);
  // The two timers take turns: timer2 runs while the number counts up and OK is disabled, timer1
  // afterwards while the colours change.
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(timer2->isActive());
  EXPECT_FALSE(timer1->isActive());
  // Waiting keeps the event loop running, without which the timers would not fire. The checks
  // below hold only once the count is over, hence the assertion.
  ASSERT_TRUE(WaitFor([&] { return ok->isEnabled(); }));
  EXPECT_EQ(s.text(Window::IQForm, Control::Label1), QString::number(points));
  // A screen reader hears the total, not the count, with OK, which takes the focus.
  EXPECT_EQ(ok->window()->focusWidget(), ok);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(ok)->text(QAccessible::Description),
            QString::fromUtf16(u"あなたの ＩＱ は ････ ") + QString::number(points));
  EXPECT_FALSE(timer2->isActive());
  EXPECT_TRUE(timer1->isActive());
  auto* number = s.get<QLabel>(Window::IQForm, Control::Label1);
  // The colour is sampled at whatever phase it has reached, so the test waits for any change and
  // not for a certain colour.
  const QColor first = number->palette().color(QPalette::WindowText);
  EXPECT_TRUE(WaitFor([&] { return number->palette().color(QPalette::WindowText) != first; }));

  Click(ok);
  EXPECT_FALSE(s.host.isOpen(Window::IQForm));
  EXPECT_TRUE(s.host.isOpen(Window::StartForm));
}

}  // namespace
}  // namespace zelmora::forms::test
