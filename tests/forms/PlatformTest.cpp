// The single-instance lock, the channel through which a second start brings
// the running game forward, and the program folder.
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace zelmora::forms::test {
namespace {

TEST(SingleInstance, ASecondCopyIsRefusedWhileTheFirstRuns) {
  QTemporaryDir dir;
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  {
    QtPlatform first(lock, dir.path());
    QtPlatform second(lock, dir.path());
    EXPECT_FALSE(first.AnotherInstanceRunning());
    EXPECT_TRUE(second.AnotherInstanceRunning());
  }
  QtPlatform later(lock, dir.path());
  EXPECT_FALSE(later.AnotherInstanceRunning()) << "the lock is released when the first copy ends";
}

TEST(SingleInstance, ALockLeftByACrashedRunDoesNotBlock) {
  QTemporaryDir dir;
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  // A child takes the lock and dies without releasing it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QLockFile crashed(lock);
    _exit(crashed.tryLock(0) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(QFile::exists(lock));

  QtPlatform next(lock, dir.path());
  EXPECT_FALSE(next.AnotherInstanceRunning());
}

TEST(SingleInstance, AnUnreadableLockFileDoesNotBlock) {
  QTemporaryDir dir;
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  QFile empty(lock);
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  QtPlatform next(lock, dir.path());
  EXPECT_FALSE(next.AnotherInstanceRunning());
}

TEST(SingleInstance, ASecondStartEndsSilentlyWithoutAWindow) {
  Session running;
  ASSERT_TRUE(running.start());
  QtPlatform second(QDir(running.folder()).filePath(QStringLiteral("zelmora.lock")), running.folder());
  Module1 module;
  QtFormHost host;
  Game game(module, host);
  host.attach(game);
  ModalScript script;
  EXPECT_FALSE(module.Main(host, second));
  EXPECT_FALSE(module.Ended);
  EXPECT_FALSE(host.isOpen(Window::StartForm));
  EXPECT_TRUE(script.seen().empty());
}

TEST(SecondStart, AsksTheRunningGameToComeForwardWithTheLaunchersTokens) {
  QTemporaryDir dir;
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  QtPlatform running(lock, dir.path());
  std::vector<ForwardRequest> asked;
  running.onComeForward([&asked](const ForwardRequest& request) { asked.push_back(request); });
  ASSERT_FALSE(running.AnotherInstanceRunning());
  // The running game answers once its event loop runs.
  ASSERT_TRUE(WaitFor([&running] { return QFileInfo::exists(running.forwardSocketPath()); }));

  qputenv("DESKTOP_STARTUP_ID", "launcher-42_TIME1234");
  qputenv("XDG_ACTIVATION_TOKEN", "token with spaces is dropped");
  QtPlatform second(lock, dir.path());
  EXPECT_TRUE(second.AnotherInstanceRunning());
  qunsetenv("DESKTOP_STARTUP_ID");
  qunsetenv("XDG_ACTIVATION_TOKEN");
  ASSERT_TRUE(WaitFor([&asked] { return !asked.empty(); }));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().startupId, QStringLiteral("launcher-42_TIME1234"));
  EXPECT_TRUE(asked.front().activationToken.isEmpty());
}

TEST(SecondStart, UsesNoChannelInAFolderOthersMayEnter) {
  QTemporaryDir dir;
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  QtPlatform running(lock, dir.path());
  bool asked = false;
  running.onComeForward([&asked](const ForwardRequest&) { asked = true; });
  ASSERT_FALSE(running.AnotherInstanceRunning());
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFileInfo::exists(running.forwardSocketPath())) << "no socket where others could reach it";
  QtPlatform second(lock, dir.path());
  EXPECT_TRUE(second.AnotherInstanceRunning()) << "the lock alone still refuses the second start";
  QCoreApplication::processEvents();
  EXPECT_FALSE(asked);
}

TEST(SecondStart, ASocketSomeoneElsePutInItsPlaceIsNotAsked) {
  QTemporaryDir dir;
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  QtPlatform running(lock, dir.path());
  ASSERT_FALSE(running.AnotherInstanceRunning());
  // A plain file where the socket would be: nothing is written to it.
  QFile impostor(running.forwardSocketPath());
  ASSERT_TRUE(impostor.open(QIODevice::WriteOnly));
  impostor.close();
  QtPlatform second(lock, dir.path());
  EXPECT_TRUE(second.AnotherInstanceRunning());
  EXPECT_EQ(QFileInfo(running.forwardSocketPath()).size(), 0);
}

class BroughtForward : public WindowsTest {
 protected:
  // A second start of the game while `s` runs, with another window active.
  void startAgainFrom(QWidget& elsewhere) {
    ASSERT_TRUE(WaitFor([this] { return QFileInfo::exists(s.platform.forwardSocketPath()); }));
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    QtPlatform second(QDir(s.folder()).filePath(QStringLiteral("zelmora.lock")), s.folder());
    Module1 module;
    QtFormHost host;
    Game game(module, host);
    host.attach(game);
    EXPECT_FALSE(module.Main(host, second));
    EXPECT_FALSE(host.isOpen(Window::StartForm));
  }
};

TEST_F(BroughtForward, TheTitleWindowOfTheRunningGame) {
  QWidget elsewhere;
  startAgainFrom(elsewhere);
  QWidget& start = s.form(Window::StartForm)->window();
  EXPECT_TRUE(WaitFor([&start] { return start.isActiveWindow(); })) << "the running game comes forward";
  EXPECT_TRUE(s.host.isOpen(Window::StartForm));
  EXPECT_FALSE(s.host.isOpen(Window::MainForm)) << "and nothing else changes";
}

TEST_F(BroughtForward, TheDialogOnTopOfTheRunningGame) {
  startRun(Control::Command1);
  QWidget elsewhere;
  bool cameForward = false;
  script.expect(kInfo, [&](QWidget* dialog) {
    startAgainFrom(elsewhere);
    cameForward = WaitFor([dialog] { return dialog->isActiveWindow(); });
    Click(s.control(Window::JyouhouForm, Control::Command1));
  });
  s.get<QAction>(Window::MainForm, Control::mnuStage)->trigger();
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(cameForward) << "the stage information on top of the game comes forward";
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"ステージ：1"));
}

TEST(ProgramFolder, IsTheFolderOfTheExecutable) {
  QtPlatform platform;
  EXPECT_EQ(QString::fromStdString(platform.ProgramFolder()), QCoreApplication::applicationDirPath());
  EXPECT_TRUE(QtPlatform::DefaultLockPath().endsWith(QStringLiteral("/zelmora.lock")));
}

}  // namespace
}  // namespace zelmora::forms::test
