// Escape in a dialog does exactly what the close button of its frame does:
// each dialog is reached as a player reaches it, closed once by its frame and
// once by Escape in two games of their own, and both games must end up the
// same. The windows whose closing ends the program ignore Escape.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace zelmora::forms::test {
namespace {

using Closer = std::function<void(QWidget*)>;

void CloseByFrame(QWidget* dialog) { dialog->close(); }

void CloseByEscape(QWidget* dialog) {
  QPointer<QWidget> target = dialog;
  QWidget* focus = dialog->focusWidget();
  QTest::keyClick(focus ? focus : dialog, Qt::Key_Escape);
  if (target && target->isVisible()) {
    ADD_FAILURE() << "Escape left \"" << target->windowTitle().toStdString() << "\" open";
    target->close();
  }
}

void Ok(Session& s, Window w) { Click(s.control(w, Control::Command1)); }

// What a player can tell about the game once the dialog is gone.
QString Outcome(const Session& s, const ModalScript& script) {
  QStringList open;
  for (int w = 0; w < kWindowCount; ++w) {
    if (s.host.isOpen(static_cast<Window>(w))) open << QString::number(w);
  }
  return QStringLiteral("seen: %1; open: %2; board: %3; difficulty %4; stage %5")
      .arg(script.seen().empty() ? QString() : QStringList(script.seen().begin(), script.seen().end()).join(u','),
           open.join(u','), s.text(Window::MainForm, Control::Label1))
      .arg(s.module.Difficulty)
      .arg(s.module.CurrentStage);
}

struct EscapeCase {
  const char* name;
  const char16_t* title;  // the dialog that is closed
  // Plays up to the dialog and closes it with `close`; answers what follows.
  void (*play)(Session& s, ModalScript& script, const Closer& close);
  const char16_t* board;  // the game window's stage label afterwards
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

const QString kOption = QString::fromUtf16(u"オプション設定");
const QString kPasswd = QString::fromUtf16(u"パスワード入力");
const QString kSelect = QString::fromUtf16(u"ステージセレクト");

void PlayInfo(Session& s, ModalScript& script, const Closer& close) {
  script.expect(kInfo, close);
  s.get<QAction>(Window::MainForm, Control::mnuStage)->trigger();
}

// A difficulty chosen is kept; only OK goes on to the stage information.
void PlayOption(Session& s, ModalScript& script, const Closer& close) {
  script.expect(kOption, [&s, close](QWidget* dialog) {
    Click(s.control(Window::OptionForm, Control::Option1, 1));
    close(dialog);
  });
  s.get<QAction>(Window::MainForm, Control::mnuOption)->trigger();
}

// After a password that jumped, a password dialog closed without OK reloads
// the stage the jump reached.
void PlayPasswd(Session& s, ModalScript& script, const Closer& close) {
  script
      .expect(kPasswd,
              [&s](QWidget*) {
                Type(s.get<QLineEdit>(Window::PasswdForm, Control::Text1), Str(s.module.Passwords[2]));
                Ok(s, Window::PasswdForm);
              })
      .expect(kInfo, [&s](QWidget*) { Ok(s, Window::JyouhouForm); });
  s.get<QAction>(Window::MainForm, Control::mnuRestart)->trigger();
  script
      .expect(kPasswd,
              [&s, close](QWidget* dialog) {
                Type(s.get<QLineEdit>(Window::PasswdForm, Control::Text1), QStringLiteral("zz"));
                close(dialog);
              })
      .expect(kInfo, [&s](QWidget*) { Ok(s, Window::JyouhouForm); });
  s.get<QAction>(Window::MainForm, Control::mnuRestart)->trigger();
}

// A stage chosen but not confirmed loads nothing.
void PlaySelect(Session& s, ModalScript& script, const Closer& close) {
  script
      .expect(kPasswd,
              [&s](QWidget*) {
                Type(s.get<QLineEdit>(Window::PasswdForm, Control::Text1), Str(s.module.Passwords[35]));
                Ok(s, Window::PasswdForm);
              })
      .expect(kSelect, [&s, close](QWidget* dialog) {
        s.get<QComboBox>(Window::SelectForm, Control::combo1)->setCurrentIndex(4);
        close(dialog);
      });
  s.get<QAction>(Window::MainForm, Control::mnuRestart)->trigger();
}

// The clear notice goes on to the next stage however it is closed.
void PlayPass(Session& s, ModalScript& script, const Closer& close) {
  script.expect(QString::fromUtf16(u"パスワード"), close).expect(kInfo, [&s](QWidget*) { Ok(s, Window::JyouhouForm); });
  const StageRecord stage = s.module.StageRec;
  for (int k = 0; k < stage.MinCount; ++k) {
    Click(s.control(Window::MainForm, Control::Command1, stage.Solution[static_cast<std::size_t>(k)]));
  }
}

void PlayAbout(Session& s, ModalScript& script, const Closer& close) {
  script.expect(QString::fromUtf16(u"バージョン情報"), close);
  s.get<QAction>(Window::MainForm, Control::mnuVar)->trigger();
}

const EscapeCase kEscapeCases[] = {
    {"jyouhou", u"ステージ情報", PlayInfo, u"ステージ：1"},
    {"option", u"オプション設定", PlayOption, u"ステージ：1"},
    {"passwd", u"パスワード入力", PlayPasswd, u"ステージ：3"},
    {"select", u"ステージセレクト", PlaySelect, u"ステージ：1"},
    {"pass", u"パスワード", PlayPass, u"ステージ：2"},
    {"about", u"バージョン情報", PlayAbout, u"ステージ：1"},
};

class Escape : public testing::TestWithParam<EscapeCase> {
 protected:
  // A fresh game in game mode, played up to the dialog and closed by `close`.
  QString Play(const Closer& close) {
    Session s;
    ModalScript script;
    EXPECT_TRUE(s.start());
    script.expect(kInfo, [&s](QWidget*) { Ok(s, Window::JyouhouForm); });
    Click(s.control(Window::StartForm, Control::Command1));
    const EscapeCase& c = GetParam();
    c.play(s, script, close);
    EXPECT_TRUE(WaitFor([&script] { return script.finished(); })) << "the game went another way";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(s.text(Window::MainForm, Control::Label1), Str(c.board));
    return Outcome(s, script);
  }
};

TEST_P(Escape, ClosesTheDialogAsItsFrameDoes) {
  const QString byFrame = Play(CloseByFrame);
  const QString byEscape = Play(CloseByEscape);
  EXPECT_TRUE(byEscape.contains(Str(GetParam().title))) << byEscape.toStdString();
  EXPECT_EQ(byEscape, byFrame);
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, Escape, testing::ValuesIn(kEscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& c) { return std::string(c.param.name); });

TEST(EscapeElsewhere, LeavesTheWindowsWhoseClosingEndsTheProgramOpen) {
  Session s;
  ModalScript script;
  ASSERT_TRUE(s.start());
  const auto pressEscape = [&s](Window w) {
    QWidget& window = s.form(w)->window();
    QWidget* focus = window.focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.host.isOpen(w)) << static_cast<int>(w);
    EXPECT_FALSE(s.host.ended());
  };
  pressEscape(Window::StartForm);

  script.expect(kInfo, [&s](QWidget*) { Ok(s, Window::JyouhouForm); });
  Click(s.control(Window::StartForm, Control::Command2));
  ASSERT_TRUE(script.finished());
  pressEscape(Window::MainForm);

  script.message(QStringLiteral("Zelmora"), QString::fromUtf16(u"本当にギブアップしますか？"), kYes)
      .message(QStringLiteral("Zelmora"), QString::fromUtf16(u"ＩＱ診断結果発表！！"), QStringLiteral("OK"));
  Click(s.control(Window::MainForm, Control::Command2));
  ASSERT_TRUE(WaitFor([&s] { return s.host.isOpen(Window::IQForm); }));
  pressEscape(Window::IQForm);
}

}  // namespace
}  // namespace zelmora::forms::test
