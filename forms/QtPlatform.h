// What start-up asks of the operating system: a single-instance lock and the
// folder of the program's own executable.
#pragma once

#include <string>

#include <QLockFile>
#include <QString>

#include "Module1.h"

namespace zelmora::forms {

class QtPlatform final : public Platform {
 public:
  // The lock "zelmora.lock" in the user's runtime folder, the folder of the
  // running executable.
  QtPlatform();
  // Another lock file and program folder, for tests.
  QtPlatform(const QString& lockPath, const QString& programFolder);

  static QString DefaultLockPath();

  // Takes the lock if no living instance holds it; a lock left behind by a
  // crashed run is taken over. The lock is held as long as this object lives.
  bool AnotherInstanceRunning() override;
  std::string ProgramFolder() override;

 private:
  QLockFile lock_;
  QString programFolder_;
};

}  // namespace zelmora::forms
