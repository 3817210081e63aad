// The single-instance lock and the program folder.
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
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

TEST(ProgramFolder, IsTheFolderOfTheExecutable) {
  QtPlatform platform;
  EXPECT_EQ(QString::fromStdString(platform.ProgramFolder()), QCoreApplication::applicationDirPath());
  EXPECT_TRUE(QtPlatform::DefaultLockPath().endsWith(QStringLiteral("/zelmora.lock")));
}

}  // namespace
}  // namespace zelmora::forms::test
