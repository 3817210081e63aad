// Takes the README's pictures of the real windows, and with --all one of
// every window, into the folder given. Run under a real display (xvfb-run);
// it is a helper for the developers and is not installed.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

#include "Application.h"
#include "HelpWindow.h"
#include "TestSupport.h"

using namespace zelmora;
using namespace zelmora::forms;
using namespace zelmora::forms::test;

namespace {

QDir out;

void Save(QWidget* window, const char* name) {
  QTest::qWait(50);
  window->grab().save(out.filePath(QString::fromLatin1(name)));
}

// Waits for a light phase of a colour-cycling label, so the picture shows it well.
void WaitLight(const Session& s, Window w) {
  auto* label = s.get<QLabel>(w, Control::Label1);
  (void)QTest::qWaitFor([label] { return label->palette().color(QPalette::WindowText).lightness() >= 170; }, 5000);
}

void SaveForm(const Session& s, Window w, const char* name) { Save(&s.form(w)->window(), name); }

}  // namespace

int main(int argc, char* argv[]) {
  PrepareApplication();
  QApplication app(argc, argv);
  SetUpApplication();
  const QStringList args = QApplication::arguments();
  if (args.size() < 2) return 2;
  out = QDir(args.at(1));
  out.mkpath(QStringLiteral("."));
  const bool all = args.contains(QStringLiteral("--all"));

  Session s;
  if (!s.start()) return 1;
  ModalScript script;
  WaitLight(s, Window::StartForm);
  SaveForm(s, Window::StartForm, "start.png");

  const auto ok = [&s](Window w) { Click(s.control(w, Control::Command1)); };
  script.expect(QString::fromUtf16(u"ステージ情報"), [&](QWidget*) {
    SaveForm(s, Window::JyouhouForm, "jyouhou.png");
    ok(Window::JyouhouForm);
  });
  Click(s.control(Window::StartForm, Control::Command1));
  // One move of the solution in, so the board shows both colours.
  Click(s.control(Window::MainForm, Control::Command1, s.module.StageRec.Solution[0]));
  SaveForm(s, Window::MainForm, "main-game.png");

  if (all) {
    QWidget& main = s.form(Window::MainForm)->window();
    main.activateWindow();
    if (QTest::qWaitForWindowActive(&main)) {
      qobject_cast<QWidget*>(s.control(Window::MainForm, Control::Command1, 12))->setFocus(Qt::TabFocusReason);
      SaveForm(s, Window::MainForm, "main-focus.png");
    }
    script.expect(QString::fromUtf16(u"オプション設定"), [&](QWidget*) {
      SaveForm(s, Window::OptionForm, "option.png");
      s.form(Window::OptionForm)->window().close();
    });
    s.get<QAction>(Window::MainForm, Control::mnuOption)->trigger();
    script.expect(QString::fromUtf16(u"パスワード入力"), [&](QWidget*) {
      Type(s.get<QLineEdit>(Window::PasswdForm, Control::Text1), Str(s.module.Passwords[35]).trimmed());
      SaveForm(s, Window::PasswdForm, "passwd.png");
      ok(Window::PasswdForm);
    });
    script.expect(QString::fromUtf16(u"ステージセレクト"), [&](QWidget*) {
      s.get<QComboBox>(Window::SelectForm, Control::combo1)->setCurrentIndex(0);
      SaveForm(s, Window::SelectForm, "select.png");
      ok(Window::SelectForm);
    });
    script.expect(QString::fromUtf16(u"ステージ情報"), [&](QWidget*) { ok(Window::JyouhouForm); });
    s.get<QAction>(Window::MainForm, Control::mnuRestart)->trigger();
    script.expect(QString::fromUtf16(u"バージョン情報"), [&](QWidget*) {
      SaveForm(s, Window::About, "about.png");
      ok(Window::About);
    });
    s.get<QAction>(Window::MainForm, Control::mnuVar)->trigger();
    script.expect(QString::fromUtf16(u"パスワード"), [&](QWidget*) {
      SaveForm(s, Window::PassForm, "pass.png");
      ok(Window::PassForm);
    });
    script.expect(QString::fromUtf16(u"ステージ情報"), [&](QWidget*) { ok(Window::JyouhouForm); });
    const StageRecord stage = s.module.StageRec;
    for (int k = 0; k < stage.MinCount; ++k) {
      Click(s.control(Window::MainForm, Control::Command1, stage.Solution[static_cast<std::size_t>(k)]));
    }
    s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
    Save(s.host.helpWindow(), "help.png");
  }

  script.expect(QStringLiteral("Zelmora"), [](QWidget* box) { ClickButton(box, QString::fromUtf16(u"はい(&Y)")); });
  Click(s.control(Window::MainForm, Control::Command2));
  script.expect(QString::fromUtf16(u"ステージ情報"), [&](QWidget*) { ok(Window::JyouhouForm); });
  Click(s.control(Window::StartForm, Control::Command2));
  Click(s.control(Window::MainForm, Control::Command1, 12));
  WaitLight(s, Window::MainForm);
  SaveForm(s, Window::MainForm, "main-iq.png");

  if (all) {
    script.expect(QStringLiteral("Zelmora"), [](QWidget* box) { ClickButton(box, QString::fromUtf16(u"はい(&Y)")); })
        .expect(QStringLiteral("Zelmora"), [](QWidget* box) { ClickButton(box, QStringLiteral("OK")); });
    Click(s.control(Window::MainForm, Control::Command2));
    if (!QTest::qWaitFor([&] { return s.host.isOpen(Window::IQForm); })) return 1;
    QTest::qWait(600);
    SaveForm(s, Window::IQForm, "iq.png");
  }
  return script.finished() ? 0 : 1;
}
