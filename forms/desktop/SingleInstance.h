// What start-up asks of the operating system: a single-instance lock, the
// channel beside it through which a second start brings the running game
// forward, and the folder of the program's own executable.
#pragma once

#include <functional>
#include <string>

#include <QString>

#include "desktop/ForwardChannel.h"
#include "Platform.h"

namespace zelmora::forms {

class SingleInstance final : public Platform {
 public:
  // The lock "org.zelmora.Zelmora.lock" in the user's runtime folder, the
  // folder of the running executable.
  SingleInstance();
  // Another lock file and program folder, for tests. An empty lock path
  // means no lock at all.
  SingleInstance(const QString& lockPath, const QString& programFolder);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The lock in a folder of this user's own, never one that other users
  // share; empty when there is no such folder.
  static QString DefaultLockPath();
  // The lock in a folder of this user's own under the temporary folder,
  // where it goes when the runtime folder cannot hold it; empty, and said on
  // stderr, when there is no such folder.
  static QString OwnLockPath();

  // True only while a running copy of the game holds the lock; that one is
  // then asked to come forward. Otherwise the lock is taken if it can be (a
  // lock left behind by a crashed run is taken over) and held as long as this
  // object lives; when it cannot be, stderr says why this copy runs
  // unguarded.
  // Answered once: the first call decides, the later ones repeat it. It
  // needs no QApplication, so that a second start can end before Qt's GUI
  // starts; the running copy starts answering second starts only when
  // AnotherInstanceRunning is asked, once the QApplication exists.
  bool Claim();
  bool AnotherInstanceRunning() override;
  // Removes the socket second starts reach this copy by; the lock stays.
  // Called while the QApplication still runs, which the socket's watch needs.
  void closeChannel() { forward_.close(); }
  // The folder of the running executable as the kernel names it (bytes, in
  // whatever encoding); empty, and said on stderr, when it cannot be known.
  std::string ProgramFolder() override;

  // What the running game does when a second start asks it to come forward.
  void onComeForward(std::function<void(const ForwardRequest&)> handler) { forward_.onRequest(std::move(handler)); }
  QString forwardSocketPath() const { return forward_.socketPath(); }
  ForwardChannel& forwardChannel() { return forward_; }

 private:
  bool LockHeldElsewhere();

  // The open lock file while this copy holds the lock. Declared before the
  // channel so that the lock is released only after the socket is gone: a
  // game started in between must not lose its new socket to this one.
  struct HeldLock {
    int fd = -1;
    HeldLock() = default;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();
  };

  QString lockPath_;
  bool claimed_ = false;
  bool elsewhere_ = false;
  bool serving_ = false;
  // The default lock may move to OwnLockPath when it cannot be made.
  bool movable_ = false;
  HeldLock lock_;
  QString programFolder_;
  ForwardChannel forward_;
};

}  // namespace zelmora::forms
