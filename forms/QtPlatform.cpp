// Single instance through QLockFile in a folder that only this user can
// enter. Only a running copy of the game stops a start; any other trouble
// with the lock lets the game play unguarded rather than refuse to start.
#include "QtPlatform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zelmora::forms {
namespace {

// Named after the app id: a bare "zelmora.lock" is also the lock file of a
// Wayland socket that someone named "zelmora" in the same folder.
const QString kLockName = QStringLiteral("org.zelmora.Zelmora.lock");

bool IsOwnRegularFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == ::geteuid(); }

enum class Holder { Running, Nobody, Unknown };

// QLockFile keeps its file open and flock()ed for as long as it holds the
// lock, so the kernel tells a running owner from a dead one whatever the
// file's contents say.
Holder LockHolder(const QString& path, bool ownerInfoReadable) {
  const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return Holder::Unknown;
  Holder holder = Holder::Unknown;
  struct stat info {};
  if (::fstat(file, &info) == 0 && IsOwnRegularFile(info)) {
    if (::flock(file, LOCK_SH | LOCK_NB) == 0) {
      holder = Holder::Nobody;
    } else if (errno == EWOULDBLOCK) {
      holder = Holder::Running;
    } else {
      // No flock on this file system: QLockFile's own look at the recorded
      // process, which found it running, is all there is.
      holder = ownerInfoReadable ? Holder::Running : Holder::Nobody;
    }
  }
  ::close(file);
  return holder;
}

}  // namespace

QString QtPlatform::DefaultLockPath() {
  // Qt hands out a runtime folder only if it belongs to this user and is
  // closed to others, falling back to a per-user folder under /tmp itself.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) return QDir(runtime).filePath(kLockName);
  // Otherwise a folder of this user's own, named by user id: a lock shared
  // by all users would let one user's stale lock block everyone else.
  const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("zelmora-%1").arg(::geteuid()));
  const QByteArray name = QFile::encodeName(own);
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return {};
  if (!PrivateFolder(own)) return {};
  return QDir(own).filePath(kLockName);
}

QtPlatform::QtPlatform() : QtPlatform(DefaultLockPath(), QString()) {}

QtPlatform::QtPlatform(const QString& lockPath, const QString& programFolder)
    : lockPath_(lockPath),
      lock_(lockPath),
      programFolder_(programFolder),
      forward_(lockPath.isEmpty() ? QString() : QFileInfo(lockPath).absolutePath()) {
  // Only a dead owner makes a lock stale, never its age: a game may run for days.
  lock_.setStaleLockTime(0);
}

bool QtPlatform::AnotherInstanceRunning() {
  if (LockHeldElsewhere()) {
    // This start ends without a window or a message; the running game comes forward.
    forward_.ask();
    return true;
  }
  if (lock_.isLocked()) forward_.serve();
  return false;
}

bool QtPlatform::LockHeldElsewhere() {
  if (lockPath_.isEmpty() || lock_.isLocked()) return false;
  // QLockFile reads an existing lock file with a blocking open, so a FIFO in
  // its place would hang the start; anything but a file of this user's own
  // is left alone.
  struct stat info {};
  if (::lstat(QFile::encodeName(lockPath_).constData(), &info) == 0 && !IsOwnRegularFile(info)) return false;
  if (lock_.tryLock(0)) return false;
  // The lock cannot be created at all (no folder, no rights): play unguarded.
  if (lock_.error() != QLockFile::LockFailedError) return false;
  qint64 pid = 0;
  QString host;
  QString app;
  switch (LockHolder(lockPath_, lock_.getLockInfo(&pid, &host, &app))) {
    case Holder::Running:
      return true;
    case Holder::Nobody:
      // Left by a run that ended, but unreadable or not removed by tryLock:
      // taken over if it can be, played unguarded if not.
      if (lock_.removeStaleLockFile()) lock_.tryLock(0);
      return false;
    case Holder::Unknown:
      break;
  }
  return false;
}

std::string QtPlatform::ProgramFolder() {
  const QString folder = programFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder_;
  return folder.toStdString();
}

}  // namespace zelmora::forms
