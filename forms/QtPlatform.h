// What start-up asks of the operating system: a single-instance lock, the
// channel beside it through which a second start brings the running game
// forward, and the folder of the program's own executable.
#pragma once

#include <functional>
#include <string>

#include <QLockFile>
#include <QString>

#include "ForwardChannel.h"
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
  // When another instance holds it, that one is asked to come forward.
  bool AnotherInstanceRunning() override;
  std::string ProgramFolder() override;

  // What the running game does when a second start asks it to come forward.
  void onComeForward(std::function<void(const ForwardRequest&)> handler) { forward_.onRequest(std::move(handler)); }
  QString forwardSocketPath() const { return forward_.socketPath(); }

 private:
  bool LockHeldElsewhere();

  QLockFile lock_;
  QString programFolder_;
  ForwardChannel forward_;
};

}  // namespace zelmora::forms
