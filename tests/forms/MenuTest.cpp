// The menus of the game window in both modes, the replay that locks them,
// the quit commands, closing windows by their frame, help and version box.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "help/HelpWindow.h"
#include "widgets/PictureBox.h"
#include "TestSupport.h"
#include "widgets/TileButton.h"

namespace zelmora::forms::test {
namespace {

// Drives the built windows by key presses, menu actions and closing them, and checks which dialogs
// open, what is locked and when the program ends. Most tests begin with startRun, given Command1
// for the game mode or Command2 for the IQ mode, and that start already leaves one entry in
// script.seen(). A dialog's answer is queued in the script before the key or action that opens it,
// because the test gets control back only after the dialog is closed. Tests that end the program
// call ResetEventLoops as their last step. FullWidthForm is a small window of its own, for
// shortcuts written with full-width letters.
class Menus : public WindowsTest {
 protected:
  bool enabled(Control c) const { return s.get<QAction>(Window::MainForm, c)->isEnabled(); }
  // A menu's place in the menu bar is its menuAction, which carries the state of the menu as a
  // whole; enabled() asks a single item.
  bool menuEnabled() const { return s.get<QMenu>(Window::MainForm, Control::mnuMenu)->menuAction()->isEnabled(); }
};

struct KeyCase {
  Qt::Key key;
  const char16_t* title;
};

TEST_F(Menus, FunctionKeysOpenTheirDialogsInGameMode) {
  startRun(Control::Command1);
  EXPECT_TRUE(menuEnabled());
  for (Control c : {Control::mnuRestart, Control::mnuStage, Control::mnuOption, Control::mnuEnd}) {
    EXPECT_TRUE(enabled(c)) << static_cast<int>(c);
  }
  const KeyCase cases[] = {
      {Qt::Key_F1, u"パスワード入力"}, {Qt::Key_F2, u"ステージ情報"}, {Qt::Key_F4, u"オプション設定"}};
  for (const KeyCase& c : cases) {
    // Closed through the frame: nothing else follows.
    script.expect(Str(c.title), [](QWidget* modal) { modal->close(); });
    PressKey(s, Window::MainForm, c.key);
    EXPECT_TRUE(script.finished()) << Str(c.title).toStdString();
  }
  // One dialog from startRun and one for each of the three keys.
  EXPECT_EQ(script.seen().size(), 4u);
  EXPECT_TRUE(s.host.isOpen(Window::MainForm));
  EXPECT_FALSE(s.host.ended());
}

TEST_F(Menus, IqModeTurnsOffContinueAndOptionsAndCyclesTheStageLabel) {
  startRun(Control::Command2);
  EXPECT_TRUE(menuEnabled());
  EXPECT_FALSE(enabled(Control::mnuRestart));
  EXPECT_FALSE(enabled(Control::mnuOption));
  EXPECT_TRUE(enabled(Control::mnuStage));
  PressKey(s, Window::MainForm, Qt::Key_F1);
  PressKey(s, Window::MainForm, Qt::Key_F4);
  // The one dialog is from startRun. A disabled action does not answer its shortcut, so neither
  // key may add another.
  EXPECT_EQ(script.seen().size(), 1u) << "F1 and F4 must do nothing";

  // Switching the whole menu off and on again keeps each item's own state.
  s.host.setEnabled({Window::MainForm, Control::mnuMenu}, false);
  // Turning the menu off must reach its items too, though this one was on by itself.
  EXPECT_FALSE(enabled(Control::mnuStage));
  s.host.setEnabled({Window::MainForm, Control::mnuMenu}, true);
  EXPECT_TRUE(enabled(Control::mnuStage));
  // Still off, as the menu coming back must not turn on what the IQ mode turned off.
  EXPECT_FALSE(enabled(Control::mnuRestart));
  EXPECT_FALSE(enabled(Control::mnuOption));

  script.expect(kInfo, [this](QWidget*) {
    // Read while the dialog is open, before the click on its button closes it.
    EXPECT_EQ(s.text(Window::JyouhouForm, Control::Label3), QString::fromUtf16(u"∞"));
    Click(s.control(Window::JyouhouForm, Control::Command1));
  });
  PressKey(s, Window::MainForm, Qt::Key_F2);
  EXPECT_TRUE(script.finished());

  auto* label = s.get<QLabel>(Window::MainForm, Control::Label1);
  EXPECT_TRUE(s.get<QTimer>(Window::MainForm, Control::Timer1)->isActive());
  // Taken before the wait, so a single change of colour is enough to pass; which colours follow is
  // not checked.
  const QColor first = label->palette().color(QPalette::WindowText);
  EXPECT_TRUE(WaitFor([&] { return label->palette().color(QPalette::WindowText) != first; }));
}

TEST_F(Menus, TheReplayLocksTheMenuAndRetryUntilItEnds) {
  startRun(Control::Command1);
  // A copy made before the replay starts, to compare the board with once it has ended.
  const StageRecord stage = s.module.StageRec;
  // The checks inside duringReplay run only if its condition comes true. Without this flag the
  // test would pass even if they were never reached.
  bool checked = false;
  script
      .expect(QString::fromUtf16(u"パスワード入力"),
              [&](QWidget*) {
                auto* text1 = s.control(Window::PasswdForm, Control::Text1);
                Type(qobject_cast<QWidget*>(text1), Str(kReplayCode));
                // Return in the text box submits the code, with no click on the button.
                QTest::keyClick(qobject_cast<QWidget*>(text1), Qt::Key_Return);
              })
      .expect(QStringLiteral("Zelmora"), [&](QWidget* box) {
        // Yes to the question that follows the code lets the replay begin.
        ClickButton(box, kYes);
      });
  // Looked at while the replay waits between its moves.
  When duringReplay([&] { return s.text(Window::MainForm, Control::Label2) == QStringLiteral("1"); }, [&] {
    EXPECT_FALSE(menuEnabled());
    for (Control c : {Control::mnuRestart, Control::mnuStage, Control::mnuOption, Control::mnuEnd}) {
      EXPECT_FALSE(enabled(c)) << static_cast<int>(c);
    }
    // Help stays open to the player, as only the other menu is locked.
    EXPECT_TRUE(enabled(Control::hgd));
    // Retry is locked, but giving up must stay possible throughout the replay.
    EXPECT_FALSE(s.get<QPushButton>(Window::MainForm, Control::Command3)->isEnabled());
    EXPECT_TRUE(s.get<QPushButton>(Window::MainForm, Control::Command2)->isEnabled());
    for (int i = 0; i < 25; ++i) {
      // The tiles give way to pictures in the same places, so the board can still be seen but not
      // clicked.
      EXPECT_TRUE(s.get<TileButton>(Window::MainForm, Control::Command1, i)->isHidden());
      EXPECT_FALSE(s.get<PictureBox>(Window::MainForm, Control::Image1, i)->isHidden());
    }
    // These may open nothing; the count of dialogs at the end proves it.
    PressKey(s, Window::MainForm, Qt::Key_F1);
    PressKey(s, Window::MainForm, Qt::Key_F2);
    checked = true;
  });
  // Sets off all that is queued above, dialogs and replay included, and comes back only when the
  // replay is over, so the checks below see the restored window.
  PressKey(s, Window::MainForm, Qt::Key_F1);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(script.finished());
  // The three are the one from startRun, the password box and the question.
  EXPECT_EQ(script.seen().size(), 3u) << "no dialog may open during the replay";

  EXPECT_TRUE(menuEnabled());
  for (Control c : {Control::mnuRestart, Control::mnuStage, Control::mnuOption, Control::mnuEnd}) {
    EXPECT_TRUE(enabled(c)) << static_cast<int>(c);
  }
  EXPECT_TRUE(s.get<QPushButton>(Window::MainForm, Control::Command3)->isEnabled());
  // The counter showed 1 during the replay and must be back at its start.
  EXPECT_EQ(s.text(Window::MainForm, Control::Label2), QStringLiteral("0"));
  for (int i = 0; i < 25; ++i) {
    auto* tile = s.get<TileButton>(Window::MainForm, Control::Command1, i);
    EXPECT_FALSE(tile->isHidden());
    EXPECT_TRUE(s.get<PictureBox>(Window::MainForm, Control::Image1, i)->isHidden());
    // The board must be the stage as it was before the replay. Any cell that is not kBlue is
    // expected to be red.
    EXPECT_EQ(tile->picture(), stage.Cells[static_cast<std::size_t>(i)] == kBlue ? Picture::Blue : Picture::Red);
  }
}

TEST_F(Menus, ClosingTheGameWindowDuringTheReplayStopsItAndEndsTheProgram) {
  startRun(Control::Command1);
  script
      .expect(QString::fromUtf16(u"パスワード入力"),
              [&](QWidget*) {
                auto* text1 = qobject_cast<QWidget*>(s.control(Window::PasswdForm, Control::Text1));
                Type(text1, Str(kReplayCode));
                QTest::keyClick(text1, Qt::Key_Return);
              })
      .expect(QStringLiteral("Zelmora"), [&](QWidget* box) { ClickButton(box, kYes); });
  bool closedAtOnce = false;
  When duringReplay([&] { return s.text(Window::MainForm, Control::Label2) == QStringLiteral("1"); }, [&] {
    s.form(Window::MainForm)->window().close();
    // Asked inside the callback, while the replay is still under way, so the window may not wait
    // for the replay to finish before it closes.
    closedAtOnce = !s.host.isOpen(Window::MainForm);
  });
  PressKey(s, Window::MainForm, Qt::Key_F1);
  EXPECT_TRUE(closedAtOnce);
  EXPECT_TRUE(s.host.ended());
  EXPECT_EQ(s.host.exitCode(), 0);
  // The replay must have been left behind as well, not just its window closed.
  EXPECT_FALSE(s.module.SolutionMode);
  ResetEventLoops();
}

TEST_F(Menus, QuittingFromTheTitleAsksNothing) {
  s.get<QAction>(Window::StartForm, Control::mnuEnd)->trigger();
  EXPECT_TRUE(s.host.ended());
  EXPECT_EQ(s.host.exitCode(), 0);
  // There was no startRun here, so the list must be quite empty.
  EXPECT_TRUE(script.seen().empty());
  ResetEventLoops();
}

TEST_F(Menus, QuittingFromTheGameWindowAsksFirst) {
  startRun(Control::Command1);
  const QString question = QString::fromUtf16(u"終了しますか？");
  script.message(QStringLiteral("Zelmora"), question, kNo);
  s.get<QAction>(Window::MainForm, Control::mnuEnd)->trigger();
  // After No the game goes on, and the same command must ask again the second time.
  EXPECT_FALSE(s.host.ended());
  script.message(QStringLiteral("Zelmora"), question, kYes);
  s.get<QAction>(Window::MainForm, Control::mnuEnd)->trigger();
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(s.host.ended());
  EXPECT_EQ(s.host.exitCode(), 0);
  ResetEventLoops();
}

TEST_F(Menus, ClosingTheLastWindowByItsFrameEndsTheProgram) {
  s.form(Window::StartForm)->window().close();
  EXPECT_FALSE(s.host.isOpen(Window::StartForm));
  EXPECT_TRUE(s.host.ended());
  EXPECT_EQ(s.host.exitCode(), 0);
  ResetEventLoops();
}

TEST_F(Menus, TheHelpCommandOpensTheHelpFileAtItsContents) {
  startRun(Control::Command1);
  s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
  // Help is not modal, so the trigger returns with its window still open and the script has no
  // part in it.
  HelpWindow* help = s.host.helpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), QString::fromUtf16(u"Zelmora ヘルプ"));
  EXPECT_TRUE(help->toPlainText().contains(QString::fromUtf16(u"Zelmora ヘルプ")));
  // The help window is no game window: closing it ends nothing.
  help->close();
  EXPECT_FALSE(s.host.ended());
}

TEST_F(Menus, TheHelpWindowOpensOnTheGameWindowAndAnswersItsKeys) {
  startRun(Control::Command1);
  QWidget& main = s.form(Window::MainForm)->window();
  const auto open = [this] {
    s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
    HelpWindow* help = s.host.helpWindow();
    // EXPECT and not ASSERT, as a lambda that returns a value cannot use ASSERT; the null pointer
    // is caught by the caller instead.
    EXPECT_NE(help, nullptr);
    if (help) {
      help->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(help));
    }
    return help;
  };
  // Turns null by itself if closing the window deletes it, so it can be asked safely at any time.
  QPointer<HelpWindow> help = open();
  ASSERT_TRUE(help);

  EXPECT_EQ(help->windowTitle(), QString::fromUtf16(u"Zelmora ヘルプ"));
  // The available area leaves out task bars and panels, and frameGeometry includes the window's
  // frame, so the whole window must be within reach.
  const QRect room = main.screen()->availableGeometry();
  EXPECT_TRUE(room.contains(help->frameGeometry())) << "the help window fits on the screen";
  EXPECT_GE(help->width(), 480);
  EXPECT_GE(help->height(), 360);
  const QPoint offset = help->frameGeometry().center() - main.frameGeometry().center();
  // Centres are whole pixels, so rounding may put them off by one in each direction, 2 in all.
  EXPECT_LE(offset.manhattanLength(), 2) << "the help window opens centred on the game window";

  // Following a link from the keyboard, then back.
  const QUrl contents = help->source();
  // Tab moves to the first link on the page and Return follows it.
  QTest::keyClick(help, Qt::Key_Tab);
  QTest::keyClick(help, Qt::Key_Return);
  EXPECT_EQ(help->source().fragment(), QStringLiteral("play"));
  QTest::keyClick(help, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(help->source(), contents) << "Alt+Left goes back";

  for (const QKeySequence& close : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    // The first key closes the window already open; the second needs a new one if the first was
    // deleted.
    if (!help) help = open();
    ASSERT_TRUE(help);
    QTest::keySequence(help, close);
    EXPECT_TRUE(WaitFor([&help] { return !help || !help->isVisible(); })) << close.toString().toStdString();
    EXPECT_TRUE(s.host.isOpen(Window::MainForm));
  }
}

TEST_F(Menus, AMissingHelpFileIsToldNotFatal) {
  startRun(Control::Command1);
  // Without this the real help would open and no message would come, so the test stops if the file
  // cannot be removed.
  ASSERT_TRUE(QFile::remove(QDir(s.folder()).filePath(QStringLiteral("zelmora.hlp"))));
  script.message(QStringLiteral("Zelmora"),
                 QString::fromUtf16(u"ヘルプファイル「") + QString::fromStdString(s.module.HelpFile) +
                     QString::fromUtf16(u"」が見つかりません。"),
                 QStringLiteral("OK"));
  s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
  EXPECT_TRUE(script.finished());
  // A failed call must leave no help window behind, not even a hidden one.
  EXPECT_EQ(s.host.helpWindow(), nullptr);
  EXPECT_TRUE(s.host.isOpen(Window::MainForm));
}

TEST_F(Menus, TheHelpTopicsAnswerAltHThenT) {
  startRun(Control::Command1);
  QWidget& main = s.form(Window::MainForm)->window();
  main.activateWindow();
  // Shortcuts answer only in the active window, so the keys must wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  QTest::keyClick(&main, Qt::Key_H, Qt::AltModifier);
  auto* help = s.get<QMenu>(Window::MainForm, Control::mnuHelp);
  // T belongs to the open menu, so it may be sent only once the menu is on the screen.
  ASSERT_TRUE(WaitFor([help] { return help->isVisible(); }));
  QTest::keyClick(help, Qt::Key_T);
  ASSERT_NE(s.host.helpWindow(), nullptr) << "T must choose トピックの検索(&Ｔ)";
  EXPECT_TRUE(s.host.helpWindow()->isVisible());
  EXPECT_EQ(s.get<QAction>(Window::MainForm, Control::hgd)->text(), QString::fromUtf16(u"トピックの検索(&Ｔ)"));
}

// A window built like the game's, with full-width mnemonics on a menu, one of
// its items and a button.
class FullWidthForm : public MenuForm {
 public:
  // Borrows the identity of StartForm and its controls, so the form can be asked for its menu by
  // Control as usual.
  explicit FullWidthForm(Game& game)
      : MenuForm(Window::StartForm, game, QSize(200, 100), Qt::white, FixedFrame(true)) {
    // The row without a handler is the menu itself, and the two after it are its items.
    static constexpr MenuRow<FullWidthForm> kMenus[] = {
        {Control::mnuMenu, u"ファイル(&Ｆ)"},
        {Control::mnuStart, u"開く(&Ｏ)", 0, &FullWidthForm::open},
        {Control::mnuIq, u"番号(&９)", 0, &FullWidthForm::number},
    };
    addMenus<FullWidthForm>(menuBar(), this, kMenus);
    connect(addButton(Control::Command1, 0, QRect(10, 10, 100, 25), QString::fromUtf16(u"実行(&Ｒ)")),
            &QPushButton::clicked, this, [this] { ++runs; });
  }
  void open() { ++opened; }
  void number() { ++numbered; }
  int opened = 0;
  int numbered = 0;
  int runs = 0;
};

TEST(FullWidthMnemonics, AnswerTheirAsciiKeyOnMenusItemsAndButtons) {
  Module1 module;
  QtFormHost host;
  Game game(module, host);
  FullWidthForm form(game);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  // A button clicks a moment after its shortcut, as if pressed.
  QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(WaitFor([&form] { return form.runs == 1; }));

  auto* menu = qobject_cast<QMenu*>(form.control(Control::mnuMenu));
  ASSERT_NE(menu, nullptr);
  // One letter and one digit, as both kinds have full-width forms. Choosing an item closes the
  // menu, so each round opens it again with Alt+F.
  for (Qt::Key item : {Qt::Key_O, Qt::Key_9}) {
    QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
    QTest::keyClick(menu, item);
    // The next Alt+F must find the menu closed, or it would go to a menu that is still open.
    EXPECT_TRUE(WaitFor([menu] { return !menu->isVisible(); }));
  }
  // Exactly one each, so neither key may have set off the other item as well.
  EXPECT_EQ(form.opened, 1);
  EXPECT_EQ(form.numbered, 1);
  EXPECT_EQ(menu->title(), QString::fromUtf16(u"ファイル(&Ｆ)")) << "the text stays as written";
}

TEST_F(Menus, TheVersionBoxSitsOnTheGameWindow) {
  startRun(Control::Command1);
  script.expect(QString::fromUtf16(u"バージョン情報"), [&](QWidget* modal) {
    // The box must belong to the game window, not stand alone on the desktop.
    EXPECT_EQ(modal->parentWidget(), &s.form(Window::MainForm)->window());
    EXPECT_EQ(s.text(Window::About, Control::Label3), QStringLiteral("Zelmora Project"));
    Click(s.control(Window::About, Control::Command1));
  });
  s.get<QAction>(Window::MainForm, Control::mnuVar)->trigger();
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(s.host.isOpen(Window::About));
}

}  // namespace
}  // namespace zelmora::forms::test
