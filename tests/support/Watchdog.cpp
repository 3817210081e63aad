/*
 * Runs a helper thread that sleeps on a condition variable and, past the limit, keeps calling
 * release_ until the destructor sets over_ and joins it.
 */
#include "Watchdog.h"

#include <fcntl.h>
#include <unistd.h>

namespace zelmora::testing {

// thread_ is declared last, so the mutex and flags exist before watch() runs.
Watchdog::Watchdog(std::function<void()> release, std::chrono::seconds limit)
    : release_(std::move(release)), thread_([this, limit] { watch(limit); }) {}

Watchdog::~Watchdog() {
  {
    const std::lock_guard lock(mutex_);
    over_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Watchdog::watch(std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  if (wake_.wait_for(lock, limit, [this] { return over_; })) return;
  fired_ = true;
  do {
    release_();
  } while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return over_; }));
}

bool FinishesInTime(const std::function<void()>& work, std::function<void()> release, std::chrono::seconds limit) {
  const Watchdog watchdog(std::move(release), limit);
  work();
  return !watchdog.fired();
}

void OpenBothEnds(const std::string& path) {
  // The reader comes first: a non-blocking write-only open of a FIFO fails while nobody reads it.
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) close(writer);
  if (reader >= 0) close(reader);
}

}  // namespace zelmora::testing
