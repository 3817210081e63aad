// Takes the README's pictures of the real windows into the folder given, and
// with --all a picture of every window in its window manager's frame, with
// and without the focus on each of its controls, for looking at. Run it on a
// desktop with a window manager: scripts/screenshots.sh runs it under openbox
// on Xvfb at scale 1 and 2. A helper for the developers; never installed.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QtTest/QTest>

#include "Application.h"
#include "help/HelpWindow.h"
#include "TestSupport.h"

using namespace zelmora;
using namespace zelmora::forms;
using namespace zelmora::forms::test;

namespace {

QDir out;

// The client area alone, as the README shows the windows.
void Save(QWidget* window, const QString& name) {
  QTest::qWait(50);
  window->grab().save(out.filePath(name + QStringLiteral(".png")));
}

// The window with the frame the window manager drew around it, taken from
// the screen.
void SaveFramed(QWidget* window, const QString& name) {
  (void)QTest::qWaitForWindowExposed(window);
  // The window manager draws the frame a moment after it maps the window.
  QTest::qWait(150);
  const QRect frame = window->frameGeometry();
  window->screen()
      ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .save(out.filePath(name + QStringLiteral(".png")));
}

// Waits for a light phase of a colour-cycling label, so the picture shows it well.
void WaitLight(const Session& s, Window w) {
  auto* label = s.get<QLabel>(w, Control::Label1);
  (void)QTest::qWaitFor([label] { return label->palette().color(QPalette::WindowText).lightness() >= 170; }, 5000);
}

// The window in its frame, then once more with the focus on each of its
// push buttons and on the first control of any other kind.
void SaveEveryFocus(QWidget* window, const QString& name) {
  SaveFramed(window, name);
  int shown = 0;
  bool otherKind = false;
  QWidget* widget = window;
  do {
    widget = widget->nextInFocusChain();
    if (widget->window() != window || !widget->isVisible() || !widget->isEnabled() ||
        !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) {
      continue;
    }
    const bool button = qobject_cast<QAbstractButton*>(widget) && widget->inherits("QPushButton");
    if (!button && otherKind) continue;
    otherKind = otherKind || !button;
    widget->setFocus(Qt::TabFocusReason);
    SaveFramed(window, QStringLiteral("%1-focus-%2").arg(name).arg(++shown));
  } while (widget != window && shown < 6);
}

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

  if (!all) {
    WaitLight(s, Window::StartForm);
    Save(&s.form(Window::StartForm)->window(), QStringLiteral("start"));
    script.expect(QString::fromUtf16(u"ステージ情報"), [&](QWidget*) {
      Save(&s.form(Window::JyouhouForm)->window(), QStringLiteral("jyouhou"));
      Click(s.control(Window::JyouhouForm, Control::Command1));
    });
    Click(s.control(Window::StartForm, Control::Command1));
    // One move of the solution in, so the board shows both colours.
    Click(s.control(Window::MainForm, Control::Command1, s.module.StageRec.Solution[0]));
    Save(&s.form(Window::MainForm)->window(), QStringLiteral("main-game"));

    script.expect(QStringLiteral("Zelmora"), [](QWidget* box) { ClickButton(box, kYes); });
    Click(s.control(Window::MainForm, Control::Command2));
    script.expect(QString::fromUtf16(u"ステージ情報"), [&](QWidget*) { Click(s.control(Window::JyouhouForm, Control::Command1)); });
    Click(s.control(Window::StartForm, Control::Command2));
    Click(s.control(Window::MainForm, Control::Command1, 12));
    WaitLight(s, Window::MainForm);
    Save(&s.form(Window::MainForm)->window(), QStringLiteral("main-iq"));
    return script.finished() ? 0 : 1;
  }

  const bool toured = Tour(s, script, [&](const Stop& stop) {
    const QString name = QString::fromLatin1(stop.name);
    SaveEveryFocus(stop.window, name);
    if (stop.form == Window::SelectForm) {
      auto* list = s.get<QComboBox>(Window::SelectForm, Control::combo1);
      list->showPopup();
      QTest::qWait(150);
      QRect both = stop.window->frameGeometry() | list->view()->window()->geometry();
      stop.window->screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height())
          .save(out.filePath(QStringLiteral("select-list.png")));
      list->hidePopup();
    }
    if (stop.form == Window::MainForm) {
      s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
      if (HelpWindow* help = s.host.helpWindow()) {
        SaveFramed(help, QStringLiteral("help"));
        help->close();
      }
    }
  });
  return toured ? 0 : 1;
}
