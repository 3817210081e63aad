// Single instance through the kernel's lock (flock) on a file that is never
// removed or made anew, in a folder that only this user can enter: whichever
// start locks it first is the game, however many start at the same moment,
// and the lock goes with the process however it ends. Only a running copy of
// the game stops a start; any other trouble with the lock lets the game play
// unguarded rather than refuse to start, and says so on stderr.
#include "desktop/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include "DataFile.h"

namespace zelmora::forms {
namespace {

// Named after the app id: a bare "zelmora.lock" is also the lock file of a
// Wayland socket that someone named "zelmora" in the same folder.
const QString kLockName = QStringLiteral("org.zelmora.Zelmora.lock");

void Unguarded(const QString& why) {
  std::fprintf(stderr, "zelmora: %s; this copy runs without the single-instance guard\n", why.toLocal8Bit().constData());
}

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Removes whatever is in the lock's place and is not a regular file (a
// symlink, a FIFO, a socket, a device, an empty folder) without following
// it. Starts that do this at the same moment take turns on the folder's own
// lock, so that none removes the lock file another has just made.
bool ClearLockPlace(const QByteArray& name, const QString& folder) {
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  bool turn = false;
  for (int attempt = 0; attempt < 1000 && !(turn = ::flock(dir, LOCK_EX | LOCK_NB) == 0); ++attempt) {
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
  bool cleared = false;
  if (turn) {
    struct stat seen {};
    if (::lstat(name.constData(), &seen) != 0) {
      cleared = errno == ENOENT;
    } else if (S_ISREG(seen.st_mode)) {
      cleared = true;  // another start has put the lock file in place
    } else {
      cleared = (S_ISDIR(seen.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData())) == 0;
    }
    ::flock(dir, LOCK_UN);
  }
  ::close(dir);
  return cleared;
}

}  // namespace

QString SingleInstance::DefaultLockPath() {
  // Qt hands out a runtime folder only if it belongs to this user and is
  // closed to others, falling back to a per-user folder under /tmp itself;
  // one that cannot be written to is no use for a lock.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (PrivateFolder(runtime) && ::access(QFile::encodeName(runtime).constData(), W_OK | X_OK) == 0) {
    return QDir(runtime).filePath(kLockName);
  }
  return OwnLockPath();
}

QString SingleInstance::OwnLockPath() {
  // A folder of this user's own, named by user id: a lock shared by all
  // users would let one user's stale lock block everyone else. Its owner and
  // rights are checked once it is there, whoever made it.
  const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("zelmora-%1").arg(::geteuid()));
  const QByteArray name = QFile::encodeName(own);
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
    Unguarded(QStringLiteral("no folder %1 for the lock (%2)").arg(own, Reason(errno)));
    return {};
  }
  if (!PrivateFolder(own)) {
    Unguarded(QStringLiteral("%1 belongs to another user or is open to others").arg(own));
    return {};
  }
  return QDir(own).filePath(kLockName);
}

SingleInstance::HeldLock::~HeldLock() {
  if (fd >= 0) ::close(fd);
}

SingleInstance::SingleInstance() : SingleInstance(DefaultLockPath(), QString()) { movable_ = true; }

SingleInstance::SingleInstance(const QString& lockPath, const QString& programFolder)
    : lockPath_(lockPath),
      programFolder_(programFolder),
      forward_(lockPath.isEmpty() ? QString() : QFileInfo(lockPath).absolutePath()) {}

bool SingleInstance::Claim() {
  if (!claimed_) {
    claimed_ = true;
    elsewhere_ = LockHeldElsewhere();
    // This start ends without a window or a message; the running game comes forward.
    if (elsewhere_) forward_.ask();
  }
  return elsewhere_;
}

bool SingleInstance::AnotherInstanceRunning() {
  if (Claim()) return true;
  if (lock_.fd >= 0 && !serving_) {
    serving_ = true;
    forward_.serve();
  }
  return false;
}

bool SingleInstance::LockHeldElsewhere() {
  if (lockPath_.isEmpty() || lock_.fd >= 0) return false;
  const QByteArray name = QFile::encodeName(lockPath_);
  const QString folder = QFileInfo(lockPath_).absolutePath();
  // Only a regular file is ever opened: a FIFO would hang the start, a
  // symlink lead anywhere. Anything else is taken out of the way, but only
  // in a folder of this user's own.
  struct stat seen {};
  if (::lstat(name.constData(), &seen) == 0 && !S_ISREG(seen.st_mode) &&
      (!PrivateFolder(folder) || !ClearLockPlace(name, folder))) {
    Unguarded(QStringLiteral("%1 is not a file and cannot be replaced").arg(lockPath_));
    return false;
  }
  RegularFile file = RegularFile::Open(name.toStdString(), FileAccess::ReadWriteCreate);
  if (!file.isOpen() && file.error() != OpenError::NotAFile && movable_) {
    // A runtime folder that lets the lock be looked for but not made (no
    // inode or no space left, a quota): the lock moves as it does for a
    // read-only one.
    movable_ = false;
    const QString own = OwnLockPath();
    if (!own.isEmpty() && own != lockPath_) {
      std::fprintf(stderr, "zelmora: cannot make the lock %s (%s); it is kept in %s instead\n",
                   lockPath_.toLocal8Bit().constData(), std::strerror(file.errorNumber()),
                   own.toLocal8Bit().constData());
      lockPath_ = own;
      forward_.setFolder(QFileInfo(own).absolutePath());
      return LockHeldElsewhere();
    }
  }
  if (!file.isOpen()) {
    Unguarded(file.error() == OpenError::NotAFile
                  ? QStringLiteral("the lock %1 is not a file of this user's own").arg(lockPath_)
                  : QStringLiteral("cannot open the lock %1 (%2)").arg(lockPath_, Reason(file.errorNumber())));
    return false;
  }
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0 || info.st_uid != ::geteuid()) {
    Unguarded(QStringLiteral("the lock %1 is not a file of this user's own").arg(lockPath_));
    return false;
  }
  const int fd = file.release();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return true;
    Unguarded(QStringLiteral("cannot lock %1 (%2)").arg(lockPath_, Reason(error)));
    return false;
  }
  lock_.fd = fd;
  // For people looking: which process holds it, in the layout of QLockFile.
  // The lock may be taken before the QApplication exists, which would give
  // the program's name.
  const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                            QByteArrayLiteral("zelmora") + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, holder.constData(), static_cast<std::size_t>(holder.size()), 0) != holder.size()) {
    // The lock holds all the same; only the note is missing.
  }
  return false;
}

std::string SingleInstance::ProgramFolder() {
  if (!programFolder_.isEmpty()) return QFile::encodeName(programFolder_).toStdString();
  // From the kernel, as bytes: a folder whose name is not valid UTF-8 has no
  // QString, and Qt would then give no folder at all, which would leave the
  // stage file to be looked for in the current folder.
  std::error_code failed;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", failed).native();
  if (failed) {
    std::fprintf(stderr, "zelmora: the program's own folder cannot be known (/proc/self/exe: %s)\n",
                 failed.message().c_str());
    return {};
  }
  const std::size_t slash = exe.rfind('/');
  if (exe.empty() || exe.front() != '/' || slash == std::string::npos) {
    std::fprintf(stderr, "zelmora: the program's own folder cannot be known (/proc/self/exe is not a path)\n");
    return {};
  }
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace zelmora::forms
