// Helpers of the window tests.
#include "TestSupport.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace zelmora::forms::test {

// Runs the game inside a test and works its windows as a player would. A Session wires module,
// host, platform and forms together over a folder of its own and finds controls by window, name
// and index. A ModalScript answers modal windows from a timer that also fires inside their nested
// loops, so its steps must be queued before the click that opens them; Tour chains both to pass
// through the game's windows. Str passes the length along, so the text needs no terminating zero.
QString Str(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// dir_ has to be built before platform, whose lock file lies in it, and module and host before
// game, which forms needs in turn.
Session::Session()
    : platform(QDir(dir_.path()).filePath(QStringLiteral("zelmora.lock")), dir_.path()), game(module, host), forms(game) {
  // The host exists before the forms and the game that are built on it, so it gets them
  // afterwards, and before start() runs.
  host.attach(forms, game);
  // As the program wires them.
  platform.onComeForward([this](const ForwardRequest& request) {
    host.bringForward(request.startupId, request.activationToken);
  });
  // The session plays on copies, so a test may remove or replace Stage.dat without touching the
  // data folder.
  for (const char* name : {"Stage.dat", "zelmora.hlp"}) {
    const QString from = QStringLiteral(ZELMORA_DATA_DIR "/%1").arg(QString::fromLatin1(name));
    QFile::copy(from, QDir(dir_.path()).filePath(QString::fromLatin1(name)));
  }
}

Session::~Session() = default;

bool Session::start() { return module.Main(host, platform); }

// Gives null if the host has no form for w. Control::Form stands for the window itself and is not
// looked up among the form's controls.
QObject* Session::control(Window w, Control c, int index) const {
  FormBase* owner = host.form(w);
  if (!owner) return nullptr;
  if (c == Control::Form) return &owner->window();
  return owner->control(c, index);
}

// Reads labels and buttons only. Any other control, and a null one, gives the marker text, so a
// comparison fails with a readable message instead of a crash.
QString Session::text(Window w, Control c, int index) const {
  QObject* object = control(w, c, index);
  if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
  return QStringLiteral("<no control>");
}

// The timer fires in whichever event loop is running. This lets a step answer a dialog while the
// click that opened it has not yet returned.
ModalScript::ModalScript() {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
  timer_.start();
}

ModalScript::~ModalScript() = default;

ModalScript& ModalScript::expect(const QString& title, Action action) {
  steps_.push_back({title, std::move(action)});
  return *this;
}

ModalScript& ModalScript::message(const QString& title, const QString& text, const QString& button) {
  // The texts are captured by value because the step runs long after this call has returned.
  return expect(title, [text, button](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "not a message box";
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    ClickButton(box, button);
  });
}

// Takes the active modal window once for each appearance; last_ keeps the next ticks from taking
// the same window again while it stays in front.
void ModalScript::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == last_ || !modal->isVisible()) return;
  const bool metBefore = std::find(met_.begin(), met_.end(), modal) != met_.end();
  // A window met before is active again once the box over it closes. It is only noted on the first
  // tick and taken on the next, so a dialog that comes forward briefly while it is closing itself
  // uses up no step. For dialog, box, dialog, the second meeting with the dialog takes two ticks.
  if (metBefore && again_ != modal) {
    again_ = modal;
    return;
  }
  again_ = nullptr;
  last_ = modal;
  if (!metBefore) met_.emplace_back(modal);
  const QString title = modal->windowTitle();
  seen_.push_back(title);
  // A window nobody expected fails the test and is closed, so that its loop ends and the test does
  // not hang. The waiting step stays in front.
  if (steps_.empty() || steps_.front().title != title) {
    ADD_FAILURE() << "unexpected modal window \"" << title.toStdString() << "\"";
    modal->close();
    return;
  }
  // Taken off the queue before it runs, so a window opened by the answer is matched against the
  // following step.
  Action action = std::move(steps_.front().action);
  steps_.pop_front();
  // The answer may open the next modal window, whose loop then runs inside
  // it; a timer is never fired again while its own slot runs, so the answer
  // goes through a timer of its own.
  QPointer<QWidget> target = modal;
  // With this as the context, the answer is dropped if the script is destroyed first; the guarded
  // pointer covers a window deleted in the meantime.
  QTimer::singleShot(0, this, [action = std::move(action), target] {
    if (target) action(target);
  });
}

// Checks the condition every 10 ms and runs the action at most once. The flag is set and the timer
// stopped before the action, which may run an event loop of its own.
When::When(std::function<bool()> condition, std::function<void()> action)
    : condition_(std::move(condition)), action_(std::move(action)) {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (fired_ || !condition_()) return;
    fired_ = true;
    timer_.stop();
    action_();
  });
  timer_.start();
}

// Shows a single form without a Session. game_ must be built before form_, which is created from
// it, and active_ records whether the window became active in time.
ShownForm::ShownForm(Window w) : game_(module_, host_), form_(CreateForm(w, game_, nullptr)) {
  QWidget& window = form_->window();
  window.show();
  window.activateWindow();
  active_ = QTest::qWaitForWindowActive(&window);
}

// Clicks the first visible button whose text matches exactly. If there is none, the parent is
// closed as well, so that a modal loop ends and the test goes on to report the failure.
void ClickButton(QWidget* parent, const QString& text) {
  for (auto* button : parent->findChildren<QAbstractButton*>()) {
    if (button->text() == text && button->isVisible()) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  ADD_FAILURE() << "no button \"" << text.toStdString() << "\"";
  parent->close();
}

// The click lands in the middle of the widget. An object that is not a widget, such as a QAction,
// fails here, which is why Tour triggers menu actions directly.
void Click(QObject* control) {
  auto* widget = qobject_cast<QWidget*>(control);
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton);
}

// Each character is sent as the text of an unknown key, so characters without a key code of their
// own can be typed too.
void Type(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

// The key is sent to the window and not to a control. Window shortcuts work only in an active
// window, hence the wait before it.
void PressKey(const Session& session, Window w, Qt::Key key) {
  FormBase* form = session.form(w);
  ASSERT_NE(form, nullptr);
  QWidget& window = form->window();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, key);
}

// Calls look while each window is open, in one fixed order, because each stop is reached from the
// state the one before left. The result is false if a window never showed, a run did not open
// MainForm, the IQ window did not come or a step is left over.
bool Tour(Session& s, ModalScript& script, const std::function<void(const Stop&)>& look) {
  bool onTheWay = true;
  const auto visit = [&](QWidget* window, std::optional<Window> form, QWidget* owner, const char* name) {
    if (!QTest::qWaitForWindowExposed(window)) {
      ADD_FAILURE() << name << " never showed";
      onTheWay = false;
      return;
    }
    look({window, form, owner, name});
  };
  const auto ok = [&s](Window w) { Click(s.control(w, Control::Command1)); };
  QWidget* main = nullptr;
  const auto dialog = [&](Window w, const char* name) {
    // w and name are copied since the returned action outlives this call; main is read through the
    // reference when the action runs, so it gives the window of the current run.
    return [&, w, name](QWidget* shown) { visit(shown, w, main, name); };
  };

  visit(&s.form(Window::StartForm)->window(), Window::StartForm, nullptr, "start");
  script.expect(kInfo, [&](QWidget* shown) {
    // Set here already, because this dialog is answered while the click on the start window is
    // still running, before the assignment after it.
    main = &s.form(Window::MainForm)->window();
    dialog(Window::JyouhouForm, "jyouhou")(shown);
    ok(Window::JyouhouForm);
  });
  Click(s.control(Window::StartForm, Control::Command1));
  if (!s.form(Window::MainForm)) return false;
  main = &s.form(Window::MainForm)->window();
  visit(main, Window::MainForm, nullptr, "main-game");

  script.expect(QString::fromUtf16(u"オプション設定"), [&](QWidget* shown) {
    dialog(Window::OptionForm, "option")(shown);
    shown->close();
  });
  s.get<QAction>(Window::MainForm, Control::mnuOption)->trigger();

  script
      .expect(QString::fromUtf16(u"パスワード入力"),
              [&](QWidget* shown) {
                dialog(Window::PasswdForm, "passwd")(shown);
                Type(s.get<QLineEdit>(Window::PasswdForm, Control::Text1), Str(s.module.Passwords[35]).trimmed());
                ok(Window::PasswdForm);
              })
      .expect(QString::fromUtf16(u"ステージセレクト"),
              [&](QWidget* shown) {
                dialog(Window::SelectForm, "select")(shown);
                // A stage has to be chosen, as OK without a choice is refused.
                s.get<QComboBox>(Window::SelectForm, Control::combo1)->setCurrentIndex(0);
                ok(Window::SelectForm);
              })
      .expect(kInfo, [&](QWidget*) { ok(Window::JyouhouForm); });
  s.get<QAction>(Window::MainForm, Control::mnuRestart)->trigger();

  script.expect(QString::fromUtf16(u"バージョン情報"), [&](QWidget* shown) {
    dialog(Window::About, "about")(shown);
    ok(Window::About);
  });
  s.get<QAction>(Window::MainForm, Control::mnuVar)->trigger();

  script
      .expect(QString::fromUtf16(u"パスワード"),
              [&](QWidget* shown) {
                dialog(Window::PassForm, "pass")(shown);
                ok(Window::PassForm);
              })
      .expect(kInfo, [&](QWidget*) { ok(Window::JyouhouForm); });
  // Clearing the stage is what brings up PassForm. The record is copied because the last click
  // replaces it while the loop still reads MinCount.
  const StageRecord stage = s.module.StageRec;
  for (int k = 0; k < stage.MinCount; ++k) {
    Click(s.control(Window::MainForm, Control::Command1, stage.Solution[static_cast<std::size_t>(k)]));
  }

  script.expect(QStringLiteral("Zelmora"), [&](QWidget* box) {
    visit(box, std::nullopt, main, "message-giveup");
    ClickButton(box, kYes);
  });
  Click(s.control(Window::MainForm, Control::Command2));

  script.expect(kInfo, [&](QWidget*) { ok(Window::JyouhouForm); });
  Click(s.control(Window::StartForm, Control::Command2));
  if (!s.form(Window::MainForm)) return false;
  // Giving up closed the earlier MainForm, so the pointer is fetched again for the second run.
  main = &s.form(Window::MainForm)->window();
  script.expect(QStringLiteral("Zelmora"), [](QWidget* box) { ClickButton(box, kYes); })
      .expect(QStringLiteral("Zelmora"), [&](QWidget* box) {
        visit(box, std::nullopt, main, "message-iq");
        ClickButton(box, QStringLiteral("OK"));
      });
  Click(s.control(Window::MainForm, Control::Command2));
  if (!WaitFor([&s] { return s.host.isOpen(Window::IQForm); })) return false;
  visit(&s.form(Window::IQForm)->window(), Window::IQForm, nullptr, "iq");
  return onTheWay && script.finished();
}

void ResetEventLoops() {
  // QCoreApplication::exit leaves every later loop returning at once until
  // the application's own loop has run again.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  // Returns almost at once, ended by the exit queued above; without that this loop would go on
  // waiting.
  QCoreApplication::exec();
}

// Events are processed while waiting, so timers and repaints go on. Gives false if the condition
// does not hold within limitMs.
bool WaitFor(const std::function<bool()>& done, int limitMs) { return QTest::qWaitFor(done, limitMs); }

// Lists a path once for each of its mappings, so the same file can appear several times. An
// unreadable maps file gives an empty list.
QList<QByteArray> MappedFiles(qint64 pid, bool codeOnly) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> files;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // A line with a name has at least six fields: address range, permissions, offset, device,
    // inode and path. Anonymous memory has five and is skipped.
    if (fields.size() < 6) continue;
    // The permissions, "r-xp" for code.
    if (codeOnly && (fields[1].size() != 4 || fields[1][2] != 'x')) continue;
    files.push_back(fields[5]);
  }
  return files;
}

}  // namespace zelmora::forms::test
