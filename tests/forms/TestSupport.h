// Shared pieces of the window tests: a game started in a folder of its own,
// a script that answers modal windows, and short ways to reach controls.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include "widgets/DialogForm.h"
#include "widgets/FormBase.h"
#include "widgets/MenuForm.h"
#include "Game.h"
#include "windows/GameForms.h"
#include "Module1.h"
#include "QtFormHost.h"
#include "desktop/SingleInstance.h"

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace zelmora::forms::test {

QString Str(std::u16string_view text);

// A whole game in a temporary program folder holding copies of the shipped
// Stage.dat and help file, with a lock file of its own.
class Session {
 public:
  Session();
  ~Session();

  // Runs start-up; the title window is then open.
  bool start();

  QString folder() const { return dir_.path(); }
  FormBase* form(Window w) const { return host.form(w); }
  QObject* control(Window w, Control c, int index = 0) const;
  template <class T>
  T* get(Window w, Control c, int index = 0) const {
    return qobject_cast<T*>(control(w, c, index));
  }
  QString text(Window w, Control c, int index = 0) const;

 private:
  QTemporaryDir dir_;

 public:
  SingleInstance platform;
  Module1 module;
  QtFormHost host;
  Game game;
  GameForms forms;
};

// Answers the modal windows that open while a test plays, one step for each,
// in order. A step names the title it expects; any other modal window is a
// failure and is closed so that the test can go on.
class ModalScript : public QObject {
 public:
  using Action = std::function<void(QWidget* modal)>;

  ModalScript();
  ~ModalScript() override;

  ModalScript& expect(const QString& title, Action action);
  // A message box with this title and text, answered with the button whose
  // text is `button`.
  ModalScript& message(const QString& title, const QString& text, const QString& button);

  bool finished() const { return steps_.empty(); }
  const std::vector<QString>& seen() const { return seen_; }

 private:
  struct Step {
    QString title;
    Action action;
  };
  void poll();

  QTimer timer_;
  std::deque<Step> steps_;
  std::vector<QString> seen_;
  QPointer<QWidget> last_;
  // Modal windows met before, and one of them on top again, waiting for a
  // second look: a dialog is on top for a moment while the message box it
  // opened closes, and often closes at once after it.
  std::vector<QPointer<QWidget>> met_;
  QPointer<QWidget> again_;
};

// Runs `action` once, from the event loop, as soon as `condition` holds. It
// never blocks, so it can look at the game while the game itself waits.
class When : public QObject {
 public:
  When(std::function<bool()> condition, std::function<void()> action);
  bool fired() const { return fired_; }

 private:
  QTimer timer_;
  std::function<bool()> condition_;
  std::function<void()> action_;
  bool fired_ = false;
};

// One window as built, without its Form_Load, shown and active so that its
// controls can hold the focus.
class ShownForm {
 public:
  explicit ShownForm(Window w);
  bool active() const { return active_; }
  FormBase& form() const { return *form_; }
  QWidget& window() const { return form_->window(); }
  template <class T>
  T* get(Control c, int index = 0) const {
    return qobject_cast<T*>(form_->control(c, index));
  }

 private:
  Module1 module_;
  QtFormHost host_;
  Game game_;
  std::unique_ptr<FormBase> form_;
  bool active_ = false;
};

// Clicks the button of `parent` whose text is `text`.
void ClickButton(QWidget* parent, const QString& text);
// Clicks a control of a window with the mouse.
void Click(QObject* control);
// Types `text` into a widget as key presses, any characters.
void Type(QWidget* widget, const QString& text);
// A key pressed while window `w` is the active window, as shortcuts need.
void PressKey(const Session& session, Window w, Qt::Key key);
// Captions and button texts the window tests answer.
inline const QString kInfo = QString::fromUtf16(u"ステージ情報");
inline const QString kYes = QString::fromUtf16(u"はい(&Y)");
inline const QString kNo = QString::fromUtf16(u"いいえ(&N)");

// One stop of a tour of the windows: a window of the game or a message box.
struct Stop {
  QWidget* window;
  std::optional<Window> form;  // none for a message box
  QWidget* owner;              // the window it opens on; none: the screen
  const char* name;
};

// Opens every window of the game once, as a player reaches it (title, stage
// information, game window, options, password, stage select, version box,
// clear notice, a question, the IQ result and its notice), and calls `look`
// with each as soon as it is on the screen. The game must have started.
// Returns false when the tour lost its way.
bool Tour(Session& s, ModalScript& script, const std::function<void(const Stop&)>& look);

// A started game and a script for its modal windows.
class WindowsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.start()); }

  // Starts a run from the title window and dismisses the first stage information.
  void startRun(Control button) {
    script.expect(kInfo, [this](QWidget*) { Click(s.control(Window::JyouhouForm, Control::Command1)); });
    Click(s.control(Window::StartForm, button));
    ASSERT_TRUE(script.finished());
    ASSERT_TRUE(s.host.isOpen(Window::MainForm));
    ASSERT_FALSE(s.host.isOpen(Window::StartForm));
  }

  Session s;
  ModalScript script;
};

// One of the game's message boxes, as the player meets it.
struct GameMessage {
  const char16_t* text;
  const char16_t* title;
  MsgButtons buttons;
};
// Every message box the game shows; the narrow ones cut a title first.
inline constexpr GameMessage kGameMessages[] = {
    {u"見つかりません。", u"パスワード", MsgButtons::Ok},
    {u"ＩＱ診断結果発表！！", u"Zelmora", MsgButtons::Ok},
    {u"ちゃんと入力しろよっ！！", u"Zelmora", MsgButtons::Ok},
    {u"終了しますか？", u"Zelmora", MsgButtons::YesNo},
    {u"本当にギブアップしますか？", u"Zelmora", MsgButtons::YesNo},
    {u"おしいっ！!  クリック回数が多すぎます。", u"残念････", MsgButtons::Ok},
    {u"おめでとう！！ 全てのステージをクリアしました。！！", u"パーフェクト！！", MsgButtons::Ok},
};

// After a test has ended the program, lets later event loops run again.
void ResetEventLoops();
// Handles events until `done` holds or `limit` has passed.
bool WaitFor(const std::function<bool()>& done, int limitMs = 20000);

// The files a running process has mapped, one line of /proc/PID/maps each;
// with `codeOnly`, only those it has loaded code from. A file merely mapped
// has not always been loaded: Qt reads every platform plugin's description
// from a read-only mapping of its file before it loads the one it chose.
QList<QByteArray> MappedFiles(qint64 pid, bool codeOnly = false);

}  // namespace zelmora::forms::test
