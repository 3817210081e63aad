// The game on a Wayland compositor: every window opens, a stage is played
// through, each dialog is the child of the window it belongs to, and every
// window carries the app id of the desktop entry. The test script runs these
// on a headless Weston; what the game told the compositor is read from the
// compositor's protocol log.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "DesktopTest.h"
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
// followed from its first request to its destruction.
std::vector<Toplevel> ReadToplevels(const std::string& path, std::streamoff offset) {
  static const std::regex request(R"(xdg_toplevel@(\d+)\.(set_title|set_app_id|set_parent|destroy)\((.*)\)$)");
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
      const std::string parent = argument.substr(argument.find('@') + 1);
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

// The compositor has given the keyboard to `window`, as Qt learns it from
// the compositor alone on Wayland.
bool KeyboardOn(const QWidget& window) {
  return QTest::qWaitFor([&window] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 10000);
}

TEST_F(OnWayland, TheGameWindowHasTheFocusBackAfterEveryModalWindowCloses) {
  startRun(Control::Command1);
  QWidget& main = s.form(Window::MainForm)->window();
  main.activateWindow();
  if (!KeyboardOn(main)) GTEST_SKIP() << "the compositor gives the game no keyboard";
  // Keys go straight to the dialog; where the keyboard goes afterwards is
  // the compositor's decision, and the game's request.
  const auto key = [](Qt::Key k) {
    return [k](QWidget* modal) {
      QWidget* focus = modal->focusWidget();
      QTest::keyClick(focus ? focus : modal, k);
    };
  };
  const QString passwd = QString::fromUtf16(u"パスワード入力");
  for (int round = 1; round <= 20; ++round) {
    // The message box and the password dialog close together.
    script
        .expect(passwd,
                [this](QWidget*) {
                  Type(s.get<QLineEdit>(Window::PasswdForm, Control::Text1), QStringLiteral("zz"));
                  QTest::keyClick(s.get<QLineEdit>(Window::PasswdForm, Control::Text1), Qt::Key_Return);
                })
        .expect(QString::fromUtf16(u"パスワード"), key(Qt::Key_Return));
    s.get<QAction>(Window::MainForm, Control::mnuRestart)->trigger();
    ASSERT_TRUE(script.finished()) << "round " << round;
    ASSERT_TRUE(KeyboardOn(main)) << "the focus is lost after a wrong password, round " << round;
    const std::pair<Control, const char16_t*> dialogs[] = {
        {Control::mnuStage, u"ステージ情報"}, {Control::mnuOption, u"オプション設定"}, {Control::mnuVar, u"バージョン情報"}};
    for (const auto& [item, title] : dialogs) {
      script.expect(Str(title), key(Qt::Key_Escape));
      s.get<QAction>(Window::MainForm, item)->trigger();
      ASSERT_TRUE(script.finished()) << Str(title).toStdString() << ", round " << round;
      ASSERT_TRUE(KeyboardOn(main)) << "the focus is lost after " << Str(title).toStdString() << ", round " << round;
    }
  }
}

// The platform plugin the real program runs on: "xcb" or "wayland".
QString LoadedPlatform(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  const QByteArray mapped = maps.readAll();
  // Qt tries the platforms it is given in turn: one that did not start stays
  // mapped beside the one that did, which comes later.
  if (mapped.contains("platforms/libqwayland")) return QStringLiteral("wayland");
  if (mapped.contains("platforms/libqxcb.so")) return QStringLiteral("xcb");
  return {};
}

// GNOME's compositor frames no Wayland window and places no dialog, so the
// game goes through its X server there; everywhere else it stays on
// Wayland, and a platform the player names always wins.
TEST_F(OnWayland, TheProgramGoesThroughXWaylandOnlyWhereTheCompositorFramesNoWindow) {
  const QString desktop = qEnvironmentVariable("ZELMORA_DESKTOP");
  if (desktop.isEmpty()) GTEST_SKIP() << "ZELMORA_DESKTOP does not say which desktop this is";
  const bool gnome = desktop.startsWith(QStringLiteral("mutter")) || desktop.startsWith(QStringLiteral("gnome-shell"));
  if (gnome && qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << desktop.toStdString() << " runs no X server";
  struct Start {
    const char* platform;  // QT_QPA_PLATFORM, or nothing
    QString expected;
  };
  const Start starts[] = {
      {nullptr, gnome ? QStringLiteral("xcb") : QStringLiteral("wayland")},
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
    EXPECT_EQ(loaded, start.expected) << "on " << desktop.toStdString() << " with QT_QPA_PLATFORM "
                                      << (start.platform ? start.platform : "unset");
    game.terminate();
    EXPECT_TRUE(game.waitForFinished());
  }
}

}  // namespace
}  // namespace zelmora::forms::test
