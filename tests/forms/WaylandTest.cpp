// The game on a Wayland compositor: every window opens, a stage is played
// through, each dialog is the child of the window it belongs to, every
// window carries the app id of the desktop entry, and the game window has
// the keyboard back whenever a modal window closes, typed into through the
// compositor's own keyboard. The test script runs these on each compositor
// it starts; what the game told Weston is read from Weston's protocol log.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QList>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "DesktopTest.h"
#include "CompositorKeyboard.h"
#include "desktop/PlatformChoice.h"
#include "TestSupport.h"

namespace zelmora::forms::test {
namespace {

// One xdg_toplevel of the program as the compositor saw it: its title, its
// app id and the title of the toplevel it was made the child of.
struct Toplevel {
  std::string title;
  std::string appId;
  std::string parentTitle;
  bool parented = false;
};

// The compositor's protocol log (the test script runs Weston with
// WAYLAND_DEBUG=server and names the file in ZELMORA_WAYLAND_LOG), from
// `offset` on. Object ids are reused once destroyed, so each toplevel is
// followed from its first request to its destruction. libwayland writes an
// object as interface@id up to 1.22 and as interface#id from 1.23 on.
std::vector<Toplevel> ReadToplevels(const std::string& path, std::streamoff offset) {
  static const std::regex request(R"(xdg_toplevel[@#](\d+)\.(set_title|set_app_id|set_parent|destroy)\((.*)\)$)");
  std::ifstream log(path);
  log.seekg(offset);
  std::map<std::string, Toplevel> live;
  std::vector<Toplevel> found;
  std::string line;
  while (std::getline(log, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, request)) continue;
    const std::string id = m[1];
    std::string argument = m[3];
    if (argument.size() >= 2 && argument.front() == '"') argument = argument.substr(1, argument.size() - 2);
    if (m[2] == "destroy") {
      if (const auto ended = live.find(id); ended != live.end()) {
        found.push_back(ended->second);
        live.erase(ended);
      }
      continue;
    }
    Toplevel& toplevel = live[id];
    if (m[2] == "set_title") toplevel.title = argument;
    if (m[2] == "set_app_id") toplevel.appId = argument;
    if (m[2] == "set_parent" && argument != "nil") {
      toplevel.parented = true;
      const std::string parent = argument.substr(argument.find_first_of("@#") + 1);
      if (const auto found_parent = live.find(parent); found_parent != live.end()) {
        toplevel.parentTitle = found_parent->second.title;
      }
    }
  }
  for (const auto& [id, toplevel] : live) found.push_back(toplevel);
  return found;
}

std::streamoff LogSize(const std::string& path) {
  std::ifstream log(path, std::ios::ate);
  return log ? static_cast<std::streamoff>(log.tellg()) : 0;
}

class OnWayland : public WindowsTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) GTEST_SKIP() << "not on Wayland";
    WindowsTest::SetUp();
  }
};

TEST_F(OnWayland, EveryWindowOpensAsTheChildOfItsOwnerWithTheGamesAppId) {
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.zelmora.Zelmora"));
  const char* logPath = std::getenv("ZELMORA_WAYLAND_LOG");
  const std::streamoff start = logPath ? LogSize(logPath) : 0;
  std::set<std::string> dialogTitles;
  int stops = 0;
  const bool toured = Tour(s, script, [&](const Stop& stop) {
    ++stops;
    QWindow* window = stop.window->windowHandle();
    ASSERT_NE(window, nullptr) << stop.name;
    if (stop.owner) {
      EXPECT_EQ(window->transientParent(), stop.owner->windowHandle()) << stop.name << " belongs to the game window";
      dialogTitles.insert(stop.window->windowTitle().toStdString());
    } else {
      EXPECT_EQ(window->transientParent(), nullptr) << stop.name;
    }
  });
  EXPECT_TRUE(toured);
  EXPECT_EQ(stops, 11);

  if (!logPath) {
    std::cout << "ZELMORA_WAYLAND_LOG not set: what the compositor was told is not checked\n";
    return;
  }
  const std::vector<Toplevel> toplevels = ReadToplevels(logPath, start);
  ASSERT_GE(toplevels.size(), 11u) << "the compositor's log holds too few windows";
  std::set<std::string> parented;
  for (const Toplevel& toplevel : toplevels) {
    EXPECT_EQ(toplevel.appId, "org.zelmora.Zelmora") << "the app id of \"" << toplevel.title << "\"";
    if (toplevel.parented) {
      EXPECT_EQ(toplevel.parentTitle, "Zelmora") << "\"" << toplevel.title << "\" belongs to the game window";
      parented.insert(toplevel.title);
    }
  }
  for (const std::string& title : dialogTitles) {
    EXPECT_TRUE(parented.count(title)) << "the compositor was not told whose dialog \"" << title << "\" is";
  }
}

// Qt takes `window` for the focused one: on Wayland it learns that from the
// compositor's word that the window is active, which may part from where the
// compositor sends the keys.
bool ActiveOn(const QWidget& window) {
  return QTest::qWaitFor([&window] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 10000);
}

// Where the compositor's keys land: every key press Qt hands to a widget,
// with the window it hands it to. (An event a widget leaves goes on to its
// parents: one press may be counted more than once.)
class KeyWatcher : public QObject {
 public:
  KeyWatcher() { qApp->installEventFilter(this); }

  std::size_t count() const { return presses_.size(); }
  bool landed(int key, const QWidget& window, std::size_t since) const {
    return std::any_of(presses_.begin() + static_cast<std::ptrdiff_t>(since), presses_.end(),
                       [&](const auto& press) { return press.first == key && press.second == &window; });
  }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && target->isWidgetType()) {
      presses_.emplace_back(static_cast<QKeyEvent*>(event)->key(), static_cast<QWidget*>(target)->window());
    }
    return false;
  }

 private:
  std::vector<std::pair<int, const QWidget*>> presses_;
};

// A key pressed on the compositor's keyboard reaches `window`: Shift, which
// does nothing anywhere. It is pressed again every half second until then,
// as a new virtual keyboard loses its first keys while its key map reaches
// the program.
bool KeysReach(CompositorKeyboard& keyboard, const KeyWatcher& watcher, const QWidget& window) {
  const std::size_t since = watcher.count();
  QElapsedTimer pressed;
  return QTest::qWaitFor(
      [&] {
        if (watcher.landed(Qt::Key_Shift, window, since)) return true;
        if (!pressed.isValid() || pressed.hasExpired(500)) {
          keyboard.press({kShift});
          pressed.start();
        }
        return false;
      },
      10000);
}

// Holds back the frames Qt would draw in `window` from the moment the
// compositor has shown its last, until the window hides: Qt hands a window
// the update it asks for only once the compositor has shown its last frame,
// and draws a frame for each. It has a meta-object of its own, so that
// findChild tells a hold from the window's other children.
class FrameHold : public QObject {
  Q_OBJECT

 public:
  explicit FrameHold(QWindow& window) : QObject(&window) { window.installEventFilter(this); }
  bool held() const { return held_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) deleteLater();
    if (event->type() != QEvent::UpdateRequest) return false;
    held_ = true;
    return true;
  }

 private:
  bool held_ = false;
};

// Lets the compositor show the last frame of every window of the game but
// `kept`, and holds back the frames after it, since those windows are about
// to close. Qt 6.4.2 may crash when a window closes while the compositor is
// about to report one of its frames shown: the report is destroyed twice,
// on two threads (Qt 6.4.3 mends it). A player's windows have long been
// shown when they close, but this test's keys come at once.
bool LastFramesShown(const QWidget& kept) {
  std::vector<FrameHold*> holds;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window == kept.windowHandle() || !window->isVisible() || !window->isExposed()) continue;
    if (window->findChild<FrameHold*>(QString(), Qt::FindDirectChildrenOnly)) continue;
    holds.push_back(new FrameHold(*window));
    window->requestUpdate();
  }
  return QTest::qWaitFor(
      [&holds] { return std::all_of(holds.begin(), holds.end(), [](const FrameHold* hold) { return hold->held(); }); },
      10000);
}

TEST_F(OnWayland, TheGameWindowHasTheFocusBackAfterEveryModalWindowCloses) {
  startRun(Control::Command1);
  QWidget& main = s.form(Window::MainForm)->window();
  main.activateWindow();
  if (!ActiveOn(main)) GTEST_SKIP() << "the compositor gives the game no keyboard";
  const std::unique_ptr<CompositorKeyboard> keyboard = OpenCompositorKeyboard();
  if (!keyboard) {
    GTEST_SKIP() << "the compositor has no keyboard a test can type on (ZELMORA_KEYBOARD names none: "
                    "scripts/desktop.sh names kwin's fake input or mutter's remote desktop there)";
  }
  const KeyWatcher watcher;
  ASSERT_TRUE(KeysReach(*keyboard, watcher, main)) << "the compositor's keys do not reach the game window";
  const QString passwd = QString::fromUtf16(u"パスワード入力");
  // Every key goes through the compositor, once Qt takes the window that
  // should have it for the active one and the compositor has shown it, as a
  // player waits to see it: a key reaches the window only if the compositor
  // gave it the keyboard. A window left open is closed after a while, so
  // that the test fails instead of waiting for ever.
  const auto keys = [&main](std::function<void(QWidget*)> typing) {
    return [&main, typing](QWidget* modal) {
      EXPECT_TRUE(ActiveOn(*modal)) << "\"" << modal->windowTitle().toStdString() << "\" opens inactive";
      EXPECT_TRUE(LastFramesShown(main)) << "\"" << modal->windowTitle().toStdString() << "\" is not shown";
      QTimer::singleShot(15000, modal, [modal] {
        ADD_FAILURE() << "\"" << modal->windowTitle().toStdString() << "\" did not take its keys";
        modal->close();
      });
      typing(modal);
    };
  };
  const auto press = [&keyboard](std::vector<std::vector<Key>> chords) {
    return [&keyboard, chords](QWidget*) {
      for (const std::vector<Key>& chord : chords) keyboard->press(chord);
    };
  };
  // The letters land in the password box before Return sends them.
  const auto wrongPassword = [this, &keyboard](QWidget*) {
    keyboard->press({kLetterZ});
    keyboard->press({kLetterZ});
    const QLineEdit* box = s.get<QLineEdit>(Window::PasswdForm, Control::Text1);
    EXPECT_TRUE(QTest::qWaitFor([box] { return box && box->text() == QStringLiteral("zz"); }, 10000))
        << "the letters typed did not reach the password box";
    keyboard->press({kReturn});
  };
  struct Modal {
    const char* name;
    std::vector<std::pair<QString, ModalScript::Action>> steps;
    std::vector<Key> opener;
  };
  const Modal modals[] = {
      // The message box and the password dialog close together.
      {"a wrong password",
       {{passwd, keys(wrongPassword)}, {QString::fromUtf16(u"パスワード"), keys(press({{kReturn}}))}},
       {kF1}},
      {"the stage information", {{kInfo, keys(press({{kEscape}}))}}, {kF2}},
      {"the options", {{QString::fromUtf16(u"オプション設定"), keys(press({{kEscape}}))}}, {kF4}},
      {"the version box", {{QString::fromUtf16(u"バージョン情報"), keys(press({{kReturn}}))}}, {kAlt, kLetterH}},
  };
  for (int round = 1; round <= 20; ++round) {
    for (const Modal& modal : modals) {
      for (const auto& [title, action] : modal.steps) script.expect(title, action);
      // The help menu opens on Alt+H and its item is chosen with A once the
      // menu shows, as a player sees it. mutter opens a menu only for the
      // key pressed last, and checks that when the menu first reaches it:
      // Alt+H is held until the game has asked for the menu, as a player's
      // fingers are (keys released at once have gone by the time the game
      // asks), and A waits until the compositor has placed the menu.
      if (modal.opener.size() == 2) {
        keyboard->hold(modal.opener);
        const bool asked = WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000);
        keyboard->release(modal.opener);
        ASSERT_TRUE(asked) << "no help menu, round " << round;
        ASSERT_TRUE(WaitFor(
            [] {
              const QWidget* menu = QApplication::activePopupWidget();
              return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
            },
            10000))
            << "the compositor does not show the help menu, round " << round;
        ASSERT_TRUE(LastFramesShown(main)) << "the help menu is not shown, round " << round;
        keyboard->press({kLetterA});
      } else {
        keyboard->press(modal.opener);
      }
      ASSERT_TRUE(WaitFor([this] { return script.finished(); }, 30000)) << modal.name << ", round " << round;
      ASSERT_TRUE(ActiveOn(main)) << "the game window is not active after " << modal.name << ", round " << round;
      ASSERT_TRUE(KeysReach(*keyboard, watcher, main))
          << "the keys go elsewhere than the game window after " << modal.name << ", round " << round;
    }
  }
}

bool AnyContains(const QList<QByteArray>& lines, const char* part) {
  return std::any_of(lines.begin(), lines.end(), [part](const QByteArray& line) { return line.contains(part); });
}

// The platform plugin the real program runs on: "xcb" or "wayland".
QString LoadedPlatform(qint64 pid) {
  const QList<QByteArray> loaded = MappedFiles(pid, true);
  // Qt tries the platforms it is given in turn: one that did not start stays
  // loaded beside the one that did, which comes later.
  if (AnyContains(loaded, "platforms/libqwayland")) return QStringLiteral("wayland");
  if (AnyContains(loaded, "platforms/libqxcb.so")) return QStringLiteral("xcb");
  return {};
}

// GNOME's compositor frames no Wayland window, so the game goes through its
// X server there, also where it places dialogs (mutter 48 offers
// xdg_wm_dialog_v1): Qt's own title bars would stay. Everywhere else it
// stays on Wayland, and a platform the player names always wins.
TEST_F(OnWayland, TheProgramGoesThroughXWaylandOnlyWhereTheCompositorFramesNoWindow) {
  // The harness says whether the compositor frames windows itself.
  const QString frames = qEnvironmentVariable("ZELMORA_DESKTOP_FRAMES");
  if (frames.isEmpty()) GTEST_SKIP() << "ZELMORA_DESKTOP_FRAMES does not say whether the compositor frames windows";
  const std::string desktop = qEnvironmentVariable("ZELMORA_DESKTOP", QStringLiteral("this desktop")).toStdString();
  const bool throughX = frames == QStringLiteral("no") && !qEnvironmentVariableIsEmpty("DISPLAY");
  struct Start {
    const char* platform;  // QT_QPA_PLATFORM, or nothing
    QString expected;
  };
  const Start starts[] = {
      {nullptr, throughX ? QStringLiteral("xcb") : QStringLiteral("wayland")},
      {"wayland", QStringLiteral("wayland")},
  };
  for (const Start& start : starts) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (start.platform) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(start.platform));
    QProcess game;
    game.setProcessEnvironment(environment);
    game.start(QStringLiteral(ZELMORA_PROGRAM), {});
    ASSERT_TRUE(game.waitForStarted());
    QString loaded;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(loaded = LoadedPlatform(game.processId())).isEmpty(); }, 20000));
    EXPECT_EQ(loaded, start.expected) << "on " << desktop << " with QT_QPA_PLATFORM "
                                      << (start.platform ? start.platform : "unset");
    game.terminate();
    EXPECT_TRUE(game.waitForFinished());
  }
}

// The game draws its windows itself and hands them over in shared memory:
// it starts no OpenGL (Mesa's EGL and its driver, some 50 MiB) and Qt warns
// of nothing, while a player who names Qt's OpenGL buffers gets them. Qt 6.4
// to 6.7 start OpenGL to ask whether they can draw title bars, and need it to
// draw them, which the game lets them do only where the compositor frames no
// window (weston, GNOME without its X server); Qt 6.8 starts it only for a
// window that draws with it, which the game has none of, whatever the player
// names. The game's side of the protocol, which libwayland writes to its
// standard error, tells when its first picture has gone to the compositor.
TEST_F(OnWayland, TheGameStartsNoOpenGLUnlessThePlayerAsksForIt) {
  const bool askingStartsOpenGL = QLibraryInfo::version() < QVersionNumber(6, 8);
  const bool titleBarsNeedOpenGL = !CompositorFramesWindows() && askingStartsOpenGL;
  struct Start {
    const char* variable;  // what the player sets, or nothing
    bool openGL;
  };
  const Start starts[] = {
      {nullptr, titleBarsNeedOpenGL},
      {"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl", askingStartsOpenGL},
  };
  static const QRegularExpression picture(QStringLiteral(R"(-> wl_surface[@#]\d+\.attach\(wl_buffer)"));
  for (const Start& start : starts) {
    const std::string asked = start.variable ? start.variable : "nothing";
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    environment.remove(QStringLiteral("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"));
    environment.remove(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"));
    if (start.variable) {
      const QString variable = QString::fromLatin1(start.variable);
      environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    }
    QProcess game;
    game.setProcessEnvironment(environment);
    game.start(QStringLiteral(ZELMORA_PROGRAM), {});
    ASSERT_TRUE(game.waitForStarted());
    QByteArray said;
    const bool drawn = QTest::qWaitFor(
        [&] {
          said += game.readAllStandardError();
          return picture.match(QString::fromUtf8(said)).hasMatch();
        },
        20000);
    const QList<QByteArray> loaded = MappedFiles(game.processId(), true);
    game.terminate();
    EXPECT_TRUE(game.waitForFinished());
    ASSERT_TRUE(drawn) << "the game showed no picture, asked " << asked;
    EXPECT_EQ(AnyContains(loaded, "libEGL_"), start.openGL) << "Mesa's EGL, asked " << asked;
    EXPECT_EQ(AnyContains(loaded, "wayland-graphics-integration-client/"), start.openGL)
        << "Qt's OpenGL buffers, asked " << asked;
    EXPECT_TRUE(start.openGL || said.contains("wl_shm")) << "no shared memory, asked " << asked;
    QList<QByteArray> warnings;
    for (const QByteArray& line : said.split('\n')) {
      if (line.contains("qt.qpa") && (line.contains("integration") || line.contains("EGL"))) warnings.push_back(line);
    }
    EXPECT_TRUE(warnings.isEmpty()) << "asked " << asked << ", Qt warns: " << warnings.join('\n').toStdString();
  }
}

}  // namespace
}  // namespace zelmora::forms::test

#include "WaylandTest.moc"
