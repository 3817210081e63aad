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
  // The lock "org.zelmora.Zelmora.lock" in the user's runtime folder, the
  // folder of the running executable.
  QtPlatform();
  // Another lock file and program folder, for tests. An empty lock path
  // means no lock at all.
  QtPlatform(const QString& lockPath, const QString& programFolder);

  // The lock in a folder of this user's own, never one that other users
  // share; empty when there is no such folder.
  static QString DefaultLockPath();

  // True only while a running copy of the game holds the lock; that one is
  // then asked to come forward. Otherwise the lock is taken if it can be (a
  // lock left behind by a crashed run is taken over) and held as long as this
  // object lives.
  bool AnotherInstanceRunning() override;
  std::string ProgramFolder() override;

  // What the running game does when a second start asks it to come forward.
  void onComeForward(std::function<void(const ForwardRequest&)> handler) { forward_.onRequest(std::move(handler)); }
  QString forwardSocketPath() const { return forward_.socketPath(); }
  ForwardChannel& forwardChannel() { return forward_; }

 private:
  bool LockHeldElsewhere();

  QString lockPath_;
  QLockFile lock_;
  QString programFolder_;
  ForwardChannel forward_;
};

}  // namespace zelmora::forms
