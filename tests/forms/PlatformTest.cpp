// The single-instance lock, the channel through which a second start brings
// the running game forward, and the program folder.
#include <fcntl.h>
#include <pwd.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QAction>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QSocketNotifier>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "ChildProcess.h"
#include "desktop/Signals.h"
#include "TestSupport.h"
#include "Watchdog.h"

namespace zelmora::forms::test {
namespace {

TEST(SingleInstance, ASecondCopyIsRefusedWhileTheFirstRuns) {
  QTemporaryDir dir;
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  {
    SingleInstance first(lock, dir.path());
    SingleInstance second(lock, dir.path());
    EXPECT_FALSE(first.AnotherInstanceRunning());
    EXPECT_TRUE(second.AnotherInstanceRunning());
  }
  SingleInstance later(lock, dir.path());
  EXPECT_FALSE(later.AnotherInstanceRunning()) << "the lock is released when the first copy ends";
}

// A lock left behind by a run that ended without releasing it: a child
// takes the lock and dies.
void LeaveStaleLock(const QString& lock) {
  // A real process is needed, because the lock file has to name a process that no longer exists.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QLockFile crashed(lock);
    // _exit ends the child without running destructors. The destructor of QLockFile would release
    // the lock and remove the file, and nothing stale would be left. The exit code tells the
    // parent whether the lock had been taken.
    _exit(crashed.tryLock(0) ? 0 : 1);
  }
  int status = 0;
  // Waiting also reaps the child, so its process id no longer belongs to a process when the lock
  // is examined.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(QFile::exists(lock));
}

// Another process that holds the lock until it is let go.
class RunningCopy {
 public:
  // Two pipes tie the processes together. Over `ready` the child sends one byte that says whether
  // it got the lock, and over `quit` it learns that it may end. The constructor returns after that
  // byte, so the lock is already held, or known not to be, when a test goes on.
  explicit RunningCopy(const QString& lock) {
    int ready[2];
    int quit[2];
    if (pipe(ready) != 0 || pipe(quit) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      // The child must give up its copy of the writing end of `quit`. While it held one itself,
      // its read below would not see the end of the pipe and it would not finish.
      close(ready[0]);
      close(quit[1]);
      QLockFile running(lock);
      const char taken = running.tryLock(0) ? '1' : '0';
      if (write(ready[1], &taken, 1) != 1) _exit(1);
      char ignored = 0;
      // Nothing is sent over this pipe. The read blocks until the parent closes its end and then
      // returns 0, which also lets the child go if the parent dies.
      while (read(quit[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    // With the parent's copy of the writing end closed, the read below returns 0 if the child dies
    // without reporting, instead of waiting for ever.
    close(ready[1]);
    close(quit[0]);
    quit_ = quit[1];
    char taken = '0';
    // True only if the fork worked, a byte arrived and that byte was '1'. Tests check held()
    // first, since a scene without a held lock would prove nothing.
    held_ = child_ > 0 && read(ready[0], &taken, 1) == 1 && taken == '1';
    close(ready[0]);
  }
  ~RunningCopy() {
    // Closing the pipe comes first, because it is what ends the child. Waiting first would block
    // both processes.
    if (quit_ >= 0) close(quit_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;
  bool held() const { return held_; }

 private:
  // The -1 defaults let the destructor skip what was not set up, as after an early return from the
  // constructor.
  pid_t child_ = -1;
  int quit_ = -1;
  bool held_ = false;
};

// ASSERT_TRUE returns from this helper alone, so the calling test runs on after a failure, which
// is still recorded. Empty contents leave a file of length 0.
void WriteFile(const QString& path, const QByteArray& contents) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(contents);
}

// Whether this process now holds the lock, as a later start would see it.
bool HeldByThisProcess(const QString& lock) {
  // QLockFile would wait on a FIFO in the lock's place.
  struct stat info {};
  // lstat does not follow links, so a symlink in the lock's place counts as not held, just as a
  // folder or a FIFO does.
  if (lstat(QFile::encodeName(lock).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  qint64 pid = 0;
  QString host;
  QString app;
  // The temporary QLockFile just reads the file and does not lock it, so destroying it releases
  // nothing. The process id in the file is compared with that of this process.
  return QLockFile(lock).getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid();
}

// Scenes that give a file to another user need root, and scenes that rely on missing permissions
// need a user whom permissions bind.
enum class Runs { AsAnyone, AsRootOnly, AsUserOnly };

struct LockCase {
  const char* name;
  // Puts the scene in place; what it returns lives until the case is over.
  std::function<std::shared_ptr<void>(QDir& dir, const QString& lock)> scene;
  // What AnotherInstanceRunning() must return for the scene.
  bool refused;
  std::optional<bool> taken;  // whether this copy then holds the lock, where that is certain
  Runs runs = Runs::AsAnyone;
};

TEST(SingleInstance, OnlyARunningCopyOfTheSameUserStopsAStart) {
  const std::vector<LockCase> cases = {
      {"no lock yet", [](QDir&, const QString&) { return std::shared_ptr<void>(); }, false, true},
      {"held by a running copy in another process",
       [](QDir&, const QString& lock) {
         auto running = std::make_shared<RunningCopy>(lock);
         EXPECT_TRUE(running->held());
         return std::shared_ptr<void>(running);
       },
       true, false},
      {"left by a crashed run",
       [](QDir&, const QString& lock) {
         LeaveStaleLock(lock);
         return std::shared_ptr<void>();
       },
       false, true},
      {"empty lock file",
       [](QDir&, const QString& lock) {
         WriteFile(lock, {});
         return std::shared_ptr<void>();
       },
       false, true},
      {"garbage in the lock file",
       [](QDir&, const QString& lock) {
         WriteFile(lock, "\xff\xfe not a lock\n-12\n\n\n");
         return std::shared_ptr<void>();
       },
       false, true},
      {"a folder in the lock's place",
       [](QDir& dir, const QString&) {
         EXPECT_TRUE(dir.mkdir(QStringLiteral("zelmora.lock")));
         return std::shared_ptr<void>();
       },
       false, false},
      {"a FIFO in the lock's place",
       [](QDir&, const QString& lock) {
         EXPECT_EQ(mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
         return std::shared_ptr<void>();
       },
       false, false},
      {"no folder for the lock",
       [](QDir& dir, const QString&) {
         EXPECT_TRUE(dir.rmdir(dir.path()));
         return std::shared_ptr<void>();
       },
       false, false},
      {"lock file that cannot be read",
       [](QDir&, const QString& lock) {
         WriteFile(lock, "garbage");
         EXPECT_TRUE(QFile::setPermissions(lock, {}));
         return std::shared_ptr<void>();
       },
       false, std::nullopt},
      // The kernel's lock needs no file removed or made: the guard works.
      {"stale lock in a folder that cannot be written to",
       [](QDir& dir, const QString& lock) {
         LeaveStaleLock(lock);
         EXPECT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
         return std::shared_ptr<void>(nullptr, [path = QFile::encodeName(dir.path())](void*) {
           chmod(path.constData(), 0700);
         });
       },
       false, true, Runs::AsUserOnly},
      {"lock file of another user while its owner runs",
       [](QDir&, const QString& lock) {
         auto running = std::make_shared<RunningCopy>(lock);
         EXPECT_TRUE(running->held());
         EXPECT_EQ(chown(QFile::encodeName(lock).constData(), 65534, 65534), 0);
         return std::shared_ptr<void>(running);
       },
       false, false, Runs::AsRootOnly},
  };
  const bool root = geteuid() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.runs == Runs::AsRootOnly && !root) || (c.runs == Runs::AsUserOnly && root)) {
      std::cout << "[ SKIPPED  ] " << c.name << (root ? ": permissions do not bind root\n" : ": needs root\n");
      continue;
    }
    QTemporaryDir top;
    QDir dir(QDir(top.path()).filePath(QStringLiteral("run")));
    ASSERT_TRUE(QDir().mkdir(dir.path()));
    const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
    const std::shared_ptr<void> scene = c.scene(dir, lock);
    SingleInstance next(lock, top.path());
    bool refused = !c.refused;
    const auto release = [&] { zelmora::testing::OpenBothEnds(QFile::encodeName(lock).toStdString()); };
    EXPECT_TRUE(zelmora::testing::FinishesInTime([&] { refused = next.AnotherInstanceRunning(); }, release))
        << "the lock check waited";
    EXPECT_EQ(refused, c.refused);
    if (c.taken) {
      EXPECT_EQ(HeldByThisProcess(lock), *c.taken);
    }
  }
}

TEST(SingleInstance, ASecondStartEndsSilentlyWithoutAWindow) {
  Session running;
  ASSERT_TRUE(running.start());
  SingleInstance second(QDir(running.folder()).filePath(QStringLiteral("zelmora.lock")), running.folder());
  Module1 module;
  QtFormHost host;
  Game game(module, host);
  GameForms forms(game);
  host.attach(forms, game);
  ModalScript script;
  EXPECT_FALSE(module.Main(host, second));
  EXPECT_FALSE(module.Ended);
  EXPECT_FALSE(host.isOpen(Window::StartForm));
  EXPECT_TRUE(script.seen().empty());
}

// Sets or unsets an environment variable for the life of this object.
class ScopedEnv {
 public:
  // The old state is read in the initialisers, before the body changes the variable. A null value
  // unsets it, while an empty but non-null one sets it to empty text. The name is kept as a
  // pointer, so it has to outlive the object; the tests pass literals.
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  ~ScopedEnv() {
    // had_ keeps apart a variable that did not exist from one that was set to empty text, so the
    // environment is put back as it was.
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at a moment of its own.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// What this process writes to stderr while this object lives.
class StderrCapture {
 public:
  StderrCapture() : saved_(dup(STDERR_FILENO)), file_(std::tmpfile()) {
    // What is still buffered goes to the old stderr before the descriptor is switched, so it does
    // not end up in the captured text.
    std::fflush(stderr);
    // Switched at descriptor level, which also catches writers that do not use this process's
    // stderr stream. Without a temporary file nothing is redirected and text() returns nothing.
    if (file_) dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() { restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Ends the capture before it reads, so it has to be called after the code under test. Later
  // output goes to the real stderr, and a second call returns the same text again.
  QByteArray text() {
    restore();
    QByteArray all;
    if (!file_) return all;
    std::rewind(file_);
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) all.append(chunk, static_cast<qsizetype>(n));
    return all;
  }

 private:
  void restore() {
    // Restoring happens once. saved_ becomes -1 afterwards, so the destructor does nothing after a
    // call of text().
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_;
  std::FILE* file_;
};

const QByteArray kUnguarded = "this copy runs without the single-instance guard";

struct RuntimeCase {
  const char* name;
  // Prepares the temporary folder and returns XDG_RUNTIME_DIR (null: unset).
  std::function<QByteArray(const QDir& tmp)> scene;
  // The lock's folder relative to the temporary folder; empty: no lock.
  QString folder;
  Runs runs = Runs::AsAnyone;
};

TEST(SingleInstance, TheLockIsAlwaysInAFolderOfTheUsersOwn) {
  const QString user = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
  const QString own = QStringLiteral("zelmora-%1").arg(geteuid());
  const QString qtFallback = QStringLiteral("runtime-") + user;
  // Both runtime folders Qt would use are unusable: a file stands in each place.
  const auto noRuntimeFolder = [qtFallback](const QDir& tmp) {
    WriteFile(tmp.filePath(QStringLiteral("not-a-folder")), {});
    WriteFile(tmp.filePath(qtFallback), {});
    return QFile::encodeName(tmp.filePath(QStringLiteral("not-a-folder")));
  };
  const std::vector<RuntimeCase> cases = {
      {"usable runtime folder",
       [](const QDir& tmp) {
         EXPECT_TRUE(tmp.mkdir(QStringLiteral("xdg")));
         EXPECT_TRUE(QFile::setPermissions(tmp.filePath(QStringLiteral("xdg")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
         return QFile::encodeName(tmp.filePath(QStringLiteral("xdg")));
       },
       QStringLiteral("xdg")},
      {"no runtime folder named: Qt's folder for this user", [](const QDir&) { return QByteArray(); }, qtFallback},
      {"no usable runtime folder: a folder of this user's own", noRuntimeFolder, own},
      {"no usable runtime folder, and this user's own folder open to others",
       [&](const QDir& tmp) {
         EXPECT_TRUE(tmp.mkdir(own));
         EXPECT_EQ(chmod(QFile::encodeName(tmp.filePath(own)).constData(), 0777), 0);
         return noRuntimeFolder(tmp);
       },
       QString()},
      {"Qt's folder for this user taken by another user",
       [&](const QDir& tmp) {
         EXPECT_TRUE(tmp.mkdir(qtFallback));
         EXPECT_EQ(chown(QFile::encodeName(tmp.filePath(qtFallback)).constData(), 65534, 65534), 0);
         return QByteArray();
       },
       own, Runs::AsRootOnly},
      {"a runtime folder of another user",
       [](const QDir& tmp) {
         EXPECT_TRUE(tmp.mkdir(QStringLiteral("xdg")));
         EXPECT_EQ(chmod(QFile::encodeName(tmp.filePath(QStringLiteral("xdg"))).constData(), 0700), 0);
         EXPECT_EQ(chown(QFile::encodeName(tmp.filePath(QStringLiteral("xdg"))).constData(), 65534, 65534), 0);
         return QFile::encodeName(tmp.filePath(QStringLiteral("xdg")));
       },
       qtFallback, Runs::AsRootOnly},
      {"a runtime folder that cannot be written to",
       [](const QDir& tmp) {
         EXPECT_TRUE(tmp.mkdir(QStringLiteral("xdg")));
         EXPECT_EQ(chmod(QFile::encodeName(tmp.filePath(QStringLiteral("xdg"))).constData(), 0500), 0);
         return QFile::encodeName(tmp.filePath(QStringLiteral("xdg")));
       },
       qtFallback},
      {"no usable runtime folder, and this user's own folder taken by another user",
       [&](const QDir& tmp) {
         EXPECT_TRUE(tmp.mkdir(own));
         EXPECT_EQ(chmod(QFile::encodeName(tmp.filePath(own)).constData(), 0700), 0);
         EXPECT_EQ(chown(QFile::encodeName(tmp.filePath(own)).constData(), 65534, 65534), 0);
         return noRuntimeFolder(tmp);
       },
       QString(), Runs::AsRootOnly},
  };
  const bool root = geteuid() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.runs == Runs::AsRootOnly && !root) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root\n";
      continue;
    }
    QTemporaryDir top;
    const QDir tmp(top.path());
    const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const ScopedEnv runtime("XDG_RUNTIME_DIR", c.scene(tmp));
    StderrCapture note;
    const QString lock = SingleInstance::DefaultLockPath();
    if (c.folder.isEmpty()) {
      EXPECT_EQ(lock, QString()) << "no lock rather than one others can reach";
      SingleInstance unguarded(lock, top.path());
      EXPECT_FALSE(unguarded.AnotherInstanceRunning());
      EXPECT_TRUE(note.text().contains(kUnguarded)) << "and it says so";
      continue;
    }
    {
      // The guard works there.
      SingleInstance first(lock, top.path());
      SingleInstance second(lock, top.path());
      EXPECT_FALSE(first.AnotherInstanceRunning());
      EXPECT_TRUE(second.AnotherInstanceRunning());
      EXPECT_FALSE(note.text().contains(kUnguarded));
    }
    EXPECT_EQ(lock, QDir(tmp.filePath(c.folder)).filePath(QStringLiteral("org.zelmora.Zelmora.lock")));
    struct stat info {};
    if (lstat(QFile::encodeName(tmp.filePath(c.folder)).constData(), &info) != 0) {
      ADD_FAILURE() << "no folder for the lock";
      continue;
    }
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(info.st_mode & 077, 0u) << "the lock's folder is closed to other users";
  }
}

// A runtime folder on a file system mounted read-only, which even root
// cannot write to: the lock goes to the game's own folder under /tmp.
TEST(SingleInstance, AReadOnlyRuntimeFolderSendsTheLockToAFolderOfTheUsersOwn) {
  QTemporaryDir top;
  const QDir tmp(top.path());
  ASSERT_TRUE(tmp.mkdir(QStringLiteral("xdg")));
  const QByteArray xdg = QFile::encodeName(tmp.filePath(QStringLiteral("xdg")));
  if (mount("zelmora-test", xdg.constData(), "tmpfs", MS_RDONLY, "mode=0700") != 0) {
    GTEST_SKIP() << "no read-only file system can be mounted here: " << std::strerror(errno);
  }
  const std::shared_ptr<void> unmount(nullptr, [xdg](void*) { umount(xdg.constData()); });
  const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
  const ScopedEnv runtime("XDG_RUNTIME_DIR", xdg);
  const QString lock = SingleInstance::DefaultLockPath();
  EXPECT_EQ(lock, QDir(tmp.filePath(QStringLiteral("zelmora-%1").arg(geteuid()))).filePath(
                      QStringLiteral("org.zelmora.Zelmora.lock")));
  SingleInstance first(lock, top.path());
  SingleInstance second(lock, top.path());
  EXPECT_FALSE(first.AnotherInstanceRunning());
  EXPECT_TRUE(second.AnotherInstanceRunning()) << "the guard works";
}

// A runtime folder where the lock can be looked for but not made (here no
// inode is left): the lock moves to the game's own folder under /tmp, as for
// a read-only one, and guards there.
TEST(SingleInstance, ALockThatCannotBeMadeMovesToAFolderOfTheUsersOwn) {
  QTemporaryDir top;
  const QDir tmp(top.path());
  ASSERT_TRUE(tmp.mkdir(QStringLiteral("xdg")));
  const QByteArray xdg = QFile::encodeName(tmp.filePath(QStringLiteral("xdg")));
  if (mount("zelmora-test", xdg.constData(), "tmpfs", 0, "mode=0700,nr_inodes=2") != 0) {
    GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
  }
  const std::shared_ptr<void> unmount(nullptr, [xdg](void*) { umount(xdg.constData()); });
  // Whatever inodes are left are used up.
  for (int i = 0; i < 8; ++i) {
    const int fd = ::open((xdg + "/filler" + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) break;
    ::close(fd);
  }
  const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
  const ScopedEnv runtime("XDG_RUNTIME_DIR", xdg);
  const QString moved = QDir(tmp.filePath(QStringLiteral("zelmora-%1").arg(geteuid())))
                            .filePath(QStringLiteral("org.zelmora.Zelmora.lock"));
  SingleInstance first;
  SingleInstance second;
  EXPECT_FALSE(first.AnotherInstanceRunning());
  EXPECT_TRUE(QFileInfo::exists(moved)) << "the lock did not move";
  EXPECT_TRUE(second.AnotherInstanceRunning()) << "the guard works";
  EXPECT_TRUE(first.forwardSocketPath().startsWith(QFileInfo(moved).absolutePath())) << "the channel went along";
}

// A running game that records what second starts ask of it.
class RunningGame : public ::testing::Test {
 protected:
  void SetUp() override {
    running_.onComeForward([this](const ForwardRequest& request) { asked.push_back(request); });
    ASSERT_FALSE(running_.AnotherInstanceRunning());
    // The running game answers once its event loop runs.
    ASSERT_TRUE(WaitFor([this] { return QFileInfo::exists(running_.forwardSocketPath()); }));
  }
  // A second start, with the lock and folder of the running game.
  bool SecondStartAsks() {
    SingleInstance second(lock_, dir_.path());
    return second.AnotherInstanceRunning() && WaitFor([this] { return !asked.empty(); });
  }

  std::vector<ForwardRequest> asked;

 private:
  QTemporaryDir dir_;
  QString lock_ = dir_.filePath(QStringLiteral("zelmora.lock"));
  SingleInstance running_{lock_, dir_.path()};
};

TEST_F(RunningGame, IsAskedToComeForwardWithTheLaunchersTokens) {
  // As a program started now reads them, before its application object.
  qputenv("DESKTOP_STARTUP_ID", "launcher-42_TIME1234");
  qputenv("XDG_ACTIVATION_TOKEN", "token with spaces is dropped");
  RememberLaunchTokens();
  const bool answered = SecondStartAsks();
  qunsetenv("DESKTOP_STARTUP_ID");
  qunsetenv("XDG_ACTIVATION_TOKEN");
  ASSERT_TRUE(answered);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().startupId, QStringLiteral("launcher-42_TIME1234"));
  EXPECT_TRUE(asked.front().activationToken.isEmpty());
}

// Qt's X11 platform takes DESKTOP_STARTUP_ID out of the environment as the
// application object connects; the second start hands on what it held before.
TEST_F(RunningGame, HearsTheTokensTheEnvironmentHeldBeforeTheApplicationWasMade) {
  qputenv("DESKTOP_STARTUP_ID", "launcher-7_TIME99");
  qputenv("XDG_ACTIVATION_TOKEN", "token-7");
  RememberLaunchTokens();
  qunsetenv("DESKTOP_STARTUP_ID");
  qunsetenv("XDG_ACTIVATION_TOKEN");
  ASSERT_TRUE(SecondStartAsks());
  EXPECT_EQ(asked.front().startupId, QStringLiteral("launcher-7_TIME99"));
  EXPECT_EQ(asked.front().activationToken, QStringLiteral("token-7"));
}

TEST(SecondStart, UsesNoChannelInAFolderOthersMayEnter) {
  QTemporaryDir dir;
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  SingleInstance running(lock, dir.path());
  bool asked = false;
  running.onComeForward([&asked](const ForwardRequest&) { asked = true; });
  ASSERT_FALSE(running.AnotherInstanceRunning());
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFileInfo::exists(running.forwardSocketPath())) << "no socket where others could reach it";
  SingleInstance second(lock, dir.path());
  EXPECT_TRUE(second.AnotherInstanceRunning()) << "the lock alone still refuses the second start";
  QCoreApplication::processEvents();
  EXPECT_FALSE(asked);
}

TEST(SecondStart, ASocketSomeoneElsePutInItsPlaceIsNotAsked) {
  QTemporaryDir dir;
  const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
  SingleInstance running(lock, dir.path());
  ASSERT_FALSE(running.AnotherInstanceRunning());
  // A plain file where the socket would be: nothing is written to it.
  QFile impostor(running.forwardSocketPath());
  ASSERT_TRUE(impostor.open(QIODevice::WriteOnly));
  impostor.close();
  SingleInstance second(lock, dir.path());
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
    SingleInstance second(QDir(s.folder()).filePath(QStringLiteral("zelmora.lock")), s.folder());
    Module1 module;
    QtFormHost host;
    Game game(module, host);
    GameForms forms(game);
    host.attach(forms, game);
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
  // The second start happens inside the dialog's callback, so the request must be answered while a
  // modal dialog runs its own event loop. It is the dialog that must come forward, not the window
  // beneath it.
  script.expect(kInfo, [&](QWidget* dialog) {
    startAgainFrom(elsewhere);
    cameForward = WaitFor([dialog] { return dialog->isActiveWindow(); });
    // Closes the dialog whether or not it came forward, so that trigger() below can return. The
    // result is kept in cameForward and checked afterwards.
    Click(s.control(Window::JyouhouForm, Control::Command1));
  });
  s.get<QAction>(Window::MainForm, Control::mnuStage)->trigger();
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(cameForward) << "the stage information on top of the game comes forward";
  EXPECT_EQ(s.text(Window::MainForm, Control::Label1), QString::fromUtf16(u"ステージ：1"));
}

// A runtime folder of its own for the real program, which finds its lock
// and channel there.
class Runtime {
 public:
  // QTemporaryDir creates its folder for the owner alone, which is what the program asks of a
  // runtime folder. The names below must match those the program uses, because the tests watch for
  // these files.
  QString path() const { return dir_.path(); }
  QString lock() const { return QDir(dir_.path()).filePath(QStringLiteral("org.zelmora.Zelmora.lock")); }
  QString socket() const { return QDir(dir_.path()).filePath(QStringLiteral("zelmora.forward")); }
  QStringList env() const { return {QStringLiteral("XDG_RUNTIME_DIR=") + dir_.path()}; }

 private:
  QTemporaryDir dir_;
};

// The real program, started under limits, with the event loop of this
// process running while it is waited for.
class Program {
 public:
  explicit Program(const QStringList& env, const QString& program = QStringLiteral(ZELMORA_PROGRAM)) {
    // Limits and environment have to be in place before start(), as the new process takes them
    // over at that moment.
    Limit(process_, {60, 2048}, env);
    process_.start(program, {});
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      // A program that still runs when a test ends early is killed and waited for, so it does not
      // go on holding the lock and socket of a folder that is about to be deleted.
      process_.kill();
      process_.waitForFinished();
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  QProcess& process() { return process_; }
  // The exit code once it has ended by itself; -1 if it crashed or was
  // still running after a generous bound.
  int exitCode() {
    // The wait runs the event loop of this process, so a game played by the test itself can answer
    // meanwhile. After 60 seconds, or after a death by signal, the result is -1.
    if (!WaitFor([this] { return process_.state() == QProcess::NotRunning; }, 60000)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

 private:
  QProcess process_;
};

// A listening socket where the game's would be, answering as a game that
// is stuck or broken would.
class FakeGame {
 public:
  enum class Answers { NeverAccepts, HangsUpAtOnce };
  FakeGame(const QString& path, Answers how) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The address was zeroed, so the copied name ends in a zero byte. sun_path is a short fixed
    // array, and the path has to fit into it together with that byte.
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A backlog of 0 asks for the shortest queue, so a few connections are enough to fill it.
    if (bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listening_, 0) != 0) {
      ADD_FAILURE() << "no fake game";
      return;
    }
    if (how == Answers::NeverAccepts) {
      // Its queue full: any further connect waits.
      while (true) {
        // Non-blocking clients connect until one is turned away, which shows that the queue is
        // full. Those that got in stay open in queued_ to keep their places; closing them here
        // could make room again.
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
          close(client);
          break;
        }
        queued_.push_back(client);
      }
      return;
    }
    // Accepts and closes right away, so the other side loses its connection while it may still be
    // writing. The poll returns at least every 50 ms, which bounds how long the destructor waits
    // for the thread.
    hangingUp_ = std::thread([this] {
      pollfd wait{listening_, POLLIN, 0};
      while (!stop_) {
        if (poll(&wait, 1, 50) > 0) {
          const int peer = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
          if (peer >= 0) close(peer);
        }
      }
    });
  }
  ~FakeGame() {
    // The flag first, then the join, and only then the descriptors. Closing the listening socket
    // earlier would pull it away from the thread that still polls it.
    stop_ = true;
    if (hangingUp_.joinable()) hangingUp_.join();
    for (const int client : queued_) close(client);
    if (listening_ >= 0) close(listening_);
  }
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;

 private:
  int listening_ = -1;
  std::vector<int> queued_;
  std::atomic<bool> stop_ = false;
  std::thread hangingUp_;
};

// A connection of the user's own to `path` that sends nothing.
int IdleConnection(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  // Non-blocking, so that a full queue gives an error and -1 instead of a hanging test. On success
  // the caller has to close the descriptor.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool HungUp(int fd) {
  char byte = 0;
  // A return of 0 means that the other side has closed. A connection that is still open with
  // nothing to read gives -1, so it does not count as hung up.
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(SecondStart, AConnectionThatSendsNothingIsClosedAtItsDeadline) {
  Runtime runtime;
  SingleInstance running(runtime.lock(), runtime.path());
  running.forwardChannel().setPeerDeadline(std::chrono::milliseconds(50));
  ASSERT_FALSE(running.AnotherInstanceRunning());
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()); }));
  std::vector<int> idle;
  for (int i = 1; i <= 8; ++i) {
    idle.push_back(IdleConnection(runtime.socket()));
    ASSERT_NE(idle.back(), -1) << i;
  }
  EXPECT_TRUE(WaitFor([&] { return std::all_of(idle.begin(), idle.end(), HungUp); }));
  EXPECT_EQ(running.forwardChannel().peerCount(), 0u);
  for (const int fd : idle) close(fd);
}

TEST(SecondStart, IsAnsweredWhileIdleConnectionsHoldEveryPlace) {
  Runtime runtime;
  SingleInstance running(runtime.lock(), runtime.path());
  running.forwardChannel().setPeerDeadline(std::chrono::hours(1));
  int asked = 0;
  running.onComeForward([&asked](const ForwardRequest&) { ++asked; });
  ASSERT_FALSE(running.AnotherInstanceRunning());
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()); }));
  std::vector<int> idle;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // Every place taken again by connections that send nothing.
    while (running.forwardChannel().peerCount() < 8) {
      idle.push_back(IdleConnection(runtime.socket()));
      ASSERT_TRUE(WaitFor([&] { return running.forwardChannel().peerCount() >= std::min<std::size_t>(idle.size(), 8); }));
    }
    Program second(runtime.env());
    EXPECT_EQ(second.exitCode(), 0) << "the second start ends as usual, never by SIGPIPE";
    EXPECT_TRUE(WaitFor([&] { return asked == round + 1; })) << "and the running game hears it";
  }
  for (const int fd : idle) close(fd);
}

TEST(SecondStart, EndsQuietlyWhenTheRunningGameNeverAnswers) {
  for (const FakeGame::Answers how : {FakeGame::Answers::NeverAccepts, FakeGame::Answers::HangsUpAtOnce}) {
    SCOPED_TRACE(how == FakeGame::Answers::NeverAccepts ? "never accepts" : "hangs up at once");
    Runtime runtime;
    // The lock belongs to another process and the socket to the fake game, so the real program
    // takes itself for a second start and asks a game that gives no proper answer. It must still
    // end with code 0 and write nothing to stderr.
    RunningCopy holder(runtime.lock());
    ASSERT_TRUE(holder.held());
    FakeGame game(runtime.socket(), how);
    for (int start = 0; start < 5; ++start) {
      Program second(runtime.env());
      second.process().setProcessChannelMode(QProcess::SeparateChannels);
      EXPECT_EQ(second.exitCode(), 0);
      EXPECT_EQ(second.process().readAllStandardError(), QByteArray());
    }
  }
}

// The child: serves the channel with every file descriptor taken, then
// reports the first five rests of accepting.
TEST(SecondStartChild, ServesWithNoFileDescriptorLeft) {
  // The parent test names the folder through this variable. In an ordinary run it is unset and the
  // test is skipped.
  const QString folder = qEnvironmentVariable("ZELMORA_CHANNEL_FOLDER");
  if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of SecondStart tests";
  ForwardChannel channel(folder);
  int pauses = 0;
  // Off during the trial run of the signal below, so that the parent does not take it for a real
  // pause.
  bool counting = false;
  QObject::connect(&channel, &ForwardChannel::acceptPaused, [&pauses, &counting] {
    // A few lines only: a child that spun would otherwise fill the pipe and
    // block on it instead.
    if (counting && ++pauses <= 5) std::cout << "paused " << pauses << std::endl;
  });
  channel.serve();
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(channel.socketPath()); }));
  // UndefinedBehaviorSanitizer needs a pipe to check a type it has not seen
  // yet; with no descriptor left it would take any such check for a fault.
  // Each call that the rest makes is seen once before.
  std::cout << "serving" << std::endl;
  emit channel.acceptPaused();
  QSocketNotifier seen(0, QSocketNotifier::Read);
  seen.setEnabled(false);
  seen.setEnabled(true);
  // The event loop of the game, which never sleeps between events the way
  // the tests' wait does.
  QEventLoop loop;
  bool ended = false;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&ended, &loop] {
    char ignored = 0;
    // The parent sends nothing. A result of 0 means that it closed the pipe, which is the request
    // to end.
    if (read(STDIN_FILENO, &ignored, 1) <= 0) {
      ended = true;
      loop.quit();
    }
  });
  // A way out if the parent dies or forgets the child. The loop then ends with `ended` still
  // false, and the check at the end fails.
  QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
  EXPECT_FALSE(loop.isRunning());
  counting = true;
  // A low limit, so that a short loop uses up the remaining descriptors. The next open must fail
  // with EMFILE; another error would mean that the scene is not the one wanted.
  const rlimit few{64, 64};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  // Printed once no descriptor is left, because the parent starts to connect on reading it. endl
  // flushes, which output to a pipe would not do by itself.
  std::cout << "ready" << std::endl;
  // Until the parent has measured and closes this child's input.
  loop.exec();
  EXPECT_TRUE(ended);
  for (const int fd : taken) close(fd);
}

// Starts this same test program as a child that runs just the test above, then connects to its
// channel while the child has no descriptor left to accept with.
TEST(SecondStart, NoFileDescriptorLeftMakesTheGameRestNotSpin) {
  Runtime runtime;
  QProcess child;
  Limit(child, {60, 2048}, {QStringLiteral("ZELMORA_CHANNEL_FOLDER=") + runtime.path()});
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SecondStartChild.*")});
  QByteArray output;
  // Output arrives in pieces, so it is collected and the whole of it searched. The line end in the
  // search text keeps a half-received line from matching.
  const auto reported = [&](const QByteArray& line) {
    output += child.readAllStandardOutput();
    return output.contains(line);
  };
  ASSERT_TRUE(WaitFor([&] { return reported("ready\n"); }, 60000));
  std::vector<int> waiting;
  for (int i = 0; i < 6; ++i) {
    // Non-blocking connections may be turned away when the queue is full. One that waits is enough
    // to keep the child's listening socket ready.
    if (const int fd = IdleConnection(runtime.socket()); fd >= 0) waiting.push_back(fd);
  }
  ASSERT_FALSE(waiting.empty());
  ASSERT_TRUE(WaitFor([&] { return reported("paused 1\n"); }, 60000));
  // Two seconds, in which a process that spun would use 200 ticks (a whole
  // core) and one that rests next to none; half a core fails.
  const long long before = CpuTicks(child.processId());
  long long after = before;
  // Here the wait is meant to time out. Growing from 30 to 33 ticks is a difference of 3 and
  // passes after 2 seconds; reaching 130 makes 100, ends the wait at once and fails.
  EXPECT_FALSE(WaitFor([&] { return (after = CpuTicks(child.processId())) - before >= 100; }, 2000))
      << "the game spins with no file descriptor left";
  std::cout << "[ MEASURED ] CPU ticks of the child in 2 s without a file descriptor: " << after - before << '\n';
  // A negative or falling count would make the difference small and let the test pass without
  // having measured anything.
  EXPECT_GE(before, 0);
  EXPECT_GE(after, before);
  // Accepting resumes after each rest, to rest again.
  EXPECT_TRUE(WaitFor([&] { return reported("paused 5\n"); }, 60000));
  // Closes the child's standard input, on which its event loop ends. The waiting connections are
  // kept until after that, so they press on the child to the end.
  child.closeWriteChannel();
  EXPECT_TRUE(WaitFor([&] { return child.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(child.exitCode(), 0);
  for (const int fd : waiting) close(fd);
}

// The scene decides when the signal is sent, since most of them last only while a dialog is open
// or a replay runs.
struct Situation {
  const char* name;
  // Brings the game into the situation and calls `signal` while it lasts.
  std::function<void(Session& s, ModalScript& script, const std::function<void()>& signal)> play;
};

// Gets a bare Session past the stage information and into a game. The click returns when the
// dialog has been dealt with, which is why finished() can be checked at once.
void StartRun(Session& s, ModalScript& script) {
  script.expect(kInfo, [&s](QWidget*) { Click(s.control(Window::JyouhouForm, Control::Command1)); });
  Click(s.control(Window::StartForm, Control::Command1));
  ASSERT_TRUE(script.finished());
}

TEST(Ending, EachSignalEndsTheGameAsItsQuitCommandDoesWithAnyDialogOrTheReplay) {
  const std::vector<Situation> situations = {
      {"the title window",
       [](Session&, ModalScript&, const std::function<void()>& signal) { signal(); }},
      {"the stage information on top",
       [](Session& s, ModalScript& script, const std::function<void()>& signal) {
         // The callback sends the signal and presses no button. The dialog can therefore only go
         // away because the program ends, and the click below can only return for that reason.
         script.expect(kInfo, [&signal](QWidget*) { signal(); });
         Click(s.control(Window::StartForm, Control::Command1));
       }},
      {"the quit question on top",
       [](Session& s, ModalScript& script, const std::function<void()>& signal) {
         StartRun(s, script);
         script.expect(QStringLiteral("Zelmora"), [&signal](QWidget*) { signal(); });
         s.get<QAction>(Window::MainForm, Control::mnuEnd)->trigger();
       }},
      {"the replay running",
       [](Session& s, ModalScript& script, const std::function<void()>& signal) {
         StartRun(s, script);
         script
             .expect(QString::fromUtf16(u"パスワード入力"),
                     [&s](QWidget*) {
                       auto* text1 = qobject_cast<QWidget*>(s.control(Window::PasswdForm, Control::Text1));
                       Type(text1, Str(kReplayCode));
                       QTest::keyClick(text1, Qt::Key_Return);
                     })
             .expect(QStringLiteral("Zelmora"), [](QWidget* box) { ClickButton(box, kYes); });
         When duringReplay([&s] { return s.text(Window::MainForm, Control::Label2) == QStringLiteral("1"); },
                           signal);
         PressKey(s, Window::MainForm, Qt::Key_F1);
         // Makes sure that the signal was sent during the replay and not left out because the
         // replay never got to its first move.
         EXPECT_TRUE(duringReplay.fired());
       }},
  };
  for (const int number : EndSignals::kSignals) {
    for (const Situation& situation : situations) {
      SCOPED_TRACE(std::string(strsignal(number)) + " with " + situation.name);
      Session s;
      ASSERT_TRUE(s.start());
      ModalScript script;
      // As the program wires it.
      const EndSignals ending([&s](int) { s.host.endProgram(0); });
      bool sent = false;
      situation.play(s, script, [&sent, number] { sent = raise(number) == 0; });
      EXPECT_TRUE(sent);
      // The signal is turned into an ordinary end of the program, which may take a turn of the
      // event loop.
      EXPECT_TRUE(WaitFor([&s] { return s.host.ended(); }));
      EXPECT_EQ(s.host.exitCode(), 0);
      EXPECT_TRUE(script.finished());
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog is left open";
      ResetEventLoops();
    }
  }
}

TEST(Ending, EachSignalEndsTheRealGameLeavingNoSocketAndAFreeLock) {
  for (const int number : EndSignals::kSignals) {
    // With a message box open: a program folder without its stage file.
    for (const bool dialog : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(number)) + (dialog ? " with a message box open" : " at the title"));
      Runtime runtime;
      QTemporaryDir folder;
      QString program = QStringLiteral(ZELMORA_PROGRAM);
      if (dialog) {
        program = QDir(folder.path()).filePath(QStringLiteral("zelmora"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMORA_PROGRAM), program));
      }
      Program game(runtime.env(), program);
      // The socket appears once the event loop runs, the message box's among them.
      ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()); }, 60000));
      ASSERT_EQ(kill(static_cast<pid_t>(game.process().processId()), number), 0);
      // The usual codes: 0 for a quit, 1 for a stage file that cannot be read.
      EXPECT_EQ(game.exitCode(), dialog ? 1 : 0);
      EXPECT_FALSE(QFileInfo::exists(runtime.socket()));
      SingleInstance next(runtime.lock(), runtime.path());
      EXPECT_FALSE(next.AnotherInstanceRunning()) << "the lock was released";
    }
  }
}

// A logout may send two end signals back to back, or a second one while the
// first is being acted on: the game ends once, as a quit does, never by the
// default action halfway through putting its lock and channel away.
TEST(Ending, SignalsInARowEndTheRealGameOnce) {
  const std::pair<int, int> pairs[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGHUP, SIGTERM}, {SIGINT, SIGINT}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& [first, second] : pairs) {
      SCOPED_TRACE(std::string(strsignal(first)) + " then " + strsignal(second) + ", round " + std::to_string(round));
      Runtime runtime;
      Program game(runtime.env());
      ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()); }, 60000));
      const auto pid = static_cast<pid_t>(game.process().processId());
      ASSERT_EQ(kill(pid, first), 0);
      ASSERT_EQ(kill(pid, second), 0);
      EXPECT_EQ(game.exitCode(), 0);
      EXPECT_FALSE(QFileInfo::exists(runtime.socket()));
      SingleInstance next(runtime.lock(), runtime.path());
      EXPECT_FALSE(next.AnotherInstanceRunning()) << "the lock was released";
    }
  }
}

const char kBlockedChild[] = "ZELMORA_BLOCKED_AFTER_SIGNAL";

// The child: a start that blocks, never to run its event loop again, right
// after an end signal has come.
TEST(EndingChild, BlocksAfterAnEndSignal) {
  if (qEnvironmentVariableIsEmpty(kBlockedChild)) GTEST_SKIP() << "runs only as the child of Ending tests";
  const EndSignals ending([](int) { std::cout << "handled by the event loop" << std::endl; });
  ASSERT_EQ(raise(SIGTERM), 0);
  for (;;) pause();
}

TEST(Ending, AStartBlockedBeforeItsEventLoopEndsOnASignal) {
  const ChildRun run = RunTestInChild(QStringLiteral("EndingChild.*"), {QString::fromLatin1(kBlockedChild) + QStringLiteral("=1")},
                                      {60, 1536}, 60000);
  ASSERT_TRUE(run.finished) << "the blocked start was not ended";
  EXPECT_EQ(run.exitCode, 128 + SIGTERM);
  EXPECT_FALSE(run.output.contains("handled by the event loop"));
}

// Without a display, or allowed too few open files, the game says so in a
// line on stderr and exits 1, rather than ending in Qt's fatal error with a
// core dump or crashing inside a library.
TEST(FirstWords, NoDisplayOrTooFewFilesIsSaidAndEndsTheStart) {
  const struct {
    const char* name;
    QStringList env;
    const char* shell;  // run through the shell, to set a limit first
    QByteArray said;
  } cases[] = {
      {"no display named", {QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY="),
                            QStringLiteral("QT_QPA_PLATFORM=")}, nullptr, "DISPLAY is not set, WAYLAND_DISPLAY is"},
      {"an X display nobody serves", {QStringLiteral("DISPLAY=:987"), QStringLiteral("WAYLAND_DISPLAY="),
                                      QStringLiteral("QT_QPA_PLATFORM=xcb")}, nullptr, "DISPLAY is \":987\""},
      {"a display name that is no name", {QStringLiteral("DISPLAY=no such display"),
                                          QStringLiteral("WAYLAND_DISPLAY="), QStringLiteral("QT_QPA_PLATFORM=")},
       nullptr, "DISPLAY is \"no such display\""},
      {"a compositor nobody serves", {QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=no-such-compositor"),
                                      QStringLiteral("QT_QPA_PLATFORM=wayland")}, nullptr,
       "WAYLAND_DISPLAY is \"no-such-compositor\""},
      {"eight open files at most", {}, "ulimit -n 8", "only 8 files may be open at once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime runtime;
    QProcess game;
    Limit(game, {60, 2048}, runtime.env() << c.env);
    if (c.shell) {
      game.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(c.shell) + QStringLiteral("; exec \"$0\""),
                                            QStringLiteral(ZELMORA_PROGRAM)});
    } else {
      game.start(QStringLiteral(ZELMORA_PROGRAM), {});
    }
    ASSERT_TRUE(WaitFor([&] { return game.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(game.exitCode(), 1);
    const QByteArray said = game.readAllStandardError();
    EXPECT_TRUE(said.startsWith("zelmora: ")) << said.constData();
    EXPECT_TRUE(said.contains(c.said)) << said.constData();
    EXPECT_LE(said.count('\n'), 1) << said.constData();
    if (c.env.contains(QStringLiteral("DISPLAY="))) {
      EXPECT_TRUE(said.contains("WAYLAND_DISPLAY"));
    }
  }
}

// A limit the system allows to be raised is raised, and the game plays.
TEST(FirstWords, ALowLimitOfOpenFilesThatCanBeRaisedIsRaised) {
  Runtime runtime;
  QProcess game;
  Limit(game, {60, 2048}, runtime.env());
  game.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QStringLiteral("ulimit -S -n 8; exec \"$0\""), QStringLiteral(ZELMORA_PROGRAM)});
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()) || game.state() == QProcess::NotRunning; },
                      60000));
  EXPECT_TRUE(QFileInfo::exists(runtime.socket())) << game.readAllStandardError().constData();
  ASSERT_EQ(kill(static_cast<pid_t>(game.processId()), SIGTERM), 0);
  ASSERT_TRUE(WaitFor([&] { return game.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(game.exitCode(), 0);
}

// With no font that has the game's letters, stderr names the package that has.
TEST(FirstWords, NoFontWithJapaneseIsSaid) {
  Runtime runtime;
  QTemporaryDir fonts;
  const QString config = QDir(fonts.path()).filePath(QStringLiteral("fonts.conf"));
  WriteFile(config, "<?xml version=\"1.0\"?><fontconfig><dir>" + QFile::encodeName(fonts.path()) +
                        "/none</dir><cachedir>" + QFile::encodeName(fonts.path()) + "/cache</cachedir></fontconfig>");
  for (const bool without : {true, false}) {
    SCOPED_TRACE(without ? "without fonts" : "with the system's fonts");
    QStringList env = runtime.env();
    if (without) env << QStringLiteral("FONTCONFIG_FILE=") + config;
    Program game(env);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()); }, 60000));
    ASSERT_EQ(kill(static_cast<pid_t>(game.process().processId()), SIGTERM), 0);
    EXPECT_EQ(game.exitCode(), 0);
    const QByteArray said = game.process().readAllStandardError();
    EXPECT_EQ(said.contains("install the package fonts-ipafont-gothic"), without) << said.constData();
  }
}

// A runtime folder whose path is too long for a socket's address: the game
// says so, and a second start says why it cannot bring the game forward,
// while the lock still keeps it from starting a second game.
TEST(SingleInstance, ASocketPathTooLongIsSaidAndTheLockStillGuards) {
  QTemporaryDir top;
  QString folder = top.path() + QStringLiteral("/run-") + QString(120, u'r');
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QStringList env{QStringLiteral("XDG_RUNTIME_DIR=") + folder};
  const QString lock = QDir(folder).filePath(QStringLiteral("org.zelmora.Zelmora.lock"));
  Program first(env);
  first.process().setReadChannel(QProcess::StandardError);
  QByteArray said;
  ASSERT_TRUE(WaitFor([&] {
    said += first.process().readAllStandardError();
    return said.contains("too long for a socket") || first.process().state() == QProcess::NotRunning;
  }, 60000)) << said.constData();
  EXPECT_TRUE(said.contains("a second start cannot bring this game forward")) << said.constData();
  Program second(env);
  EXPECT_EQ(second.exitCode(), 0);
  const QByteArray secondSaid = second.process().readAllStandardError();
  EXPECT_TRUE(secondSaid.contains("the game is already running")) << secondSaid.constData();
  EXPECT_TRUE(secondSaid.contains("too long for a socket")) << secondSaid.constData();
  EXPECT_EQ(first.process().state(), QProcess::Running);
  ASSERT_EQ(kill(static_cast<pid_t>(first.process().processId()), SIGTERM), 0);
  EXPECT_EQ(first.exitCode(), 0);
}

// A second start asks and ends before Qt's GUI starts: given a platform
// plugin that does not exist, which ends any start that makes a
// QApplication with Qt's fatal error, it still ends at once, in silence,
// and the game it asked runs on.
TEST(SecondStart, TheRealProgramAsksAndEndsBeforeAnyOfQtsGuiStarts) {
  Runtime runtime;
  Program first(runtime.env());
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()); }, 60000));
  Program second(runtime.env() << QStringLiteral("QT_QPA_PLATFORM=no-such-platform"));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.process().readAllStandardError(), QByteArray());
  EXPECT_EQ(first.process().state(), QProcess::Running);
}

TEST(SingleInstance, TwentyStartsAtOnceAfterAKilledRunMakeExactlyOneGame) {
  Runtime runtime;
  // A run killed outright leaves its lock file and socket behind.
  const auto killGame = [&runtime](Program& game) {
    // The socket shows that the game is up and holds its lock, so the kill leaves both behind.
    // exitCode() gives -1 for a process ended by a signal.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()); }, 60000));
    ASSERT_EQ(kill(static_cast<pid_t>(game.process().processId()), SIGKILL), 0);
    EXPECT_EQ(game.exitCode(), -1);
  };
  {
    Program first(runtime.env());
    killGame(first);
  }
  ASSERT_TRUE(QFileInfo::exists(runtime.lock()));
  ASSERT_TRUE(QFileInfo::exists(runtime.socket()));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<Program>> starts;
    // Started without waiting in between, so that they compete for the stale lock. Each round ends
    // by killing its one game, so the next one starts from the same kind of leftovers.
    for (int i = 0; i < 20; ++i) starts.push_back(std::make_unique<Program>(runtime.env()));
    const auto running = [&starts] {
      return std::count_if(starts.begin(), starts.end(),
                           [](const auto& p) { return p->process().state() != QProcess::NotRunning; });
    };
    // The others end as second starts do, and the one game goes on.
    EXPECT_TRUE(WaitFor([&] { return running() <= 1; }, 120000));
    // The wait also ends when none is left. Exactly 1 rules out both two games at once and twenty
    // starts that all gave way to each other.
    ASSERT_EQ(running(), 1) << "games at once";
    for (const auto& start : starts) {
      if (start->process().state() == QProcess::NotRunning) {
        // The 19 that gave way must have ended as ordinary second starts, not by a crash.
        EXPECT_EQ(start->exitCode(), 0);
      } else {
        killGame(*start);
      }
    }
  }
}

struct PlaceCase {
  const char* name;
  // Puts something that is not a lock file in the lock's place.
  std::function<void(const QDir& dir, const QString& lock, const QString& outside)> scene;
};

TEST(SingleInstance, WhatIsNoFileInTheLocksPlaceIsReplacedNeverFollowed) {
  const std::vector<PlaceCase> cases = {
      {"a symlink to a file elsewhere",
       [](const QDir&, const QString& lock, const QString& outside) {
         WriteFile(outside, "someone else's");
         ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(lock).constData()), 0);
       }},
      {"a symlink to nothing",
       [](const QDir&, const QString& lock, const QString& outside) {
         ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(lock).constData()), 0);
       }},
      {"a FIFO",
       [](const QDir&, const QString& lock, const QString&) {
         ASSERT_EQ(mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
       }},
      {"an empty folder", [](const QDir& dir, const QString&, const QString&) {
         ASSERT_TRUE(dir.mkdir(QStringLiteral("zelmora.lock")));
       }},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir top;
    // The game's own folder: only this user may enter it.
    const QDir dir(QDir(top.path()).filePath(QStringLiteral("run")));
    ASSERT_EQ(mkdir(QFile::encodeName(dir.path()).constData(), 0700), 0);
    const QString lock = dir.filePath(QStringLiteral("zelmora.lock"));
    const QString outside = QDir(top.path()).filePath(QStringLiteral("outside"));
    c.scene(dir, lock, outside);
    const bool existed = QFileInfo::exists(outside);
    SingleInstance first(lock, top.path());
    SingleInstance second(lock, top.path());
    bool refused = true;
    const auto release = [&] { zelmora::testing::OpenBothEnds(QFile::encodeName(lock).toStdString()); };
    EXPECT_TRUE(zelmora::testing::FinishesInTime([&] { refused = first.AnotherInstanceRunning(); }, release));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(zelmora::testing::FinishesInTime([&] { refused = second.AnotherInstanceRunning(); }, release));
    EXPECT_TRUE(refused) << "the guard works";
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(lock).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(QFileInfo::exists(outside), existed) << "nothing was made through the link";
    if (existed) {
      QFile file(outside);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), QByteArray("someone else's")) << "nothing was written through the link";
    }
  }
}

// Started from a folder whose name is not valid UTF-8, the game reads its
// own Stage.dat, never the broken one of the folder it is started from.
TEST(ProgramFolder, ANameThatIsNotUtf8IsStillTheGamesOwnFolder) {
  Runtime runtime;
  QTemporaryDir top;
  const std::string base = QFile::encodeName(top.path()).toStdString();
  const std::string own = base + "/game-\xFF\xFE";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  std::filesystem::copy_file(ZELMORA_PROGRAM, own + "/zelmora");
  std::filesystem::copy_file(ZELMORA_DATA_DIR "/Stage.dat", own + "/Stage.dat");
  const QString current = QDir(top.path()).filePath(QStringLiteral("current"));
  ASSERT_TRUE(QDir().mkdir(current));
  WriteFile(QDir(current).filePath(QStringLiteral("Stage.dat")), QByteArray("broken"));
  QProcess game;
  Limit(game, {60, 2048}, runtime.env());
  game.setWorkingDirectory(current);
  // A QString cannot name the folder: the shell spells it in bytes.
  game.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QStringLiteral("exec \"$(printf '%s/game-\\377\\376/zelmora' \"$0\")\""),
              top.path()});
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(runtime.socket()) || game.state() == QProcess::NotRunning; },
                      60000));
  EXPECT_TRUE(QFileInfo::exists(runtime.socket())) << "the game ended: " << game.readAllStandardError().constData();
  ASSERT_EQ(kill(static_cast<pid_t>(game.processId()), SIGTERM), 0);
  ASSERT_TRUE(WaitFor([&] { return game.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(game.exitCode(), 0) << "it read the broken stage file of the current folder";
}

TEST(ProgramFolder, IsTheFolderOfTheExecutable) {
  SingleInstance platform;
  EXPECT_EQ(QString::fromStdString(platform.ProgramFolder()), QCoreApplication::applicationDirPath());
  EXPECT_TRUE(SingleInstance::DefaultLockPath().endsWith(QStringLiteral("/org.zelmora.Zelmora.lock")));
}

}  // namespace
}  // namespace zelmora::forms::test
