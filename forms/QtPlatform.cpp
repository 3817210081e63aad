// Single instance through QLockFile, which records the owner's process id
// and so can tell a running owner from a crashed one.
#include "QtPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zelmora::forms {

QString QtPlatform::DefaultLockPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(QStringLiteral("zelmora.lock"));
}

QtPlatform::QtPlatform() : QtPlatform(DefaultLockPath(), QString()) {}

QtPlatform::QtPlatform(const QString& lockPath, const QString& programFolder)
    : lock_(lockPath), programFolder_(programFolder), forward_(QFileInfo(lockPath).absolutePath()) {
  // Only a dead owner makes a lock stale, never its age: a game may run for days.
  lock_.setStaleLockTime(0);
}

bool QtPlatform::AnotherInstanceRunning() {
  if (LockHeldElsewhere()) {
    // This start still ends silently; the running game comes forward.
    forward_.ask();
    return true;
  }
  if (lock_.isLocked()) forward_.serve();
  return false;
}

bool QtPlatform::LockHeldElsewhere() {
  if (lock_.isLocked()) return false;
  if (lock_.tryLock(0)) return false;
  if (lock_.error() == QLockFile::LockFailedError) {
    qint64 pid = 0;
    QString host;
    QString app;
    // tryLock already removes the lock of an owner that has died; this covers
    // a lock whose owner information cannot be read at all.
    if (!lock_.getLockInfo(&pid, &host, &app) && lock_.removeStaleLockFile() && lock_.tryLock(0)) return false;
    return true;
  }
  // The lock cannot be written at all (no runtime folder): play unguarded
  // rather than refuse to start.
  return false;
}

std::string QtPlatform::ProgramFolder() {
  const QString folder = programFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder_;
  return folder.toStdString();
}

}  // namespace zelmora::forms
