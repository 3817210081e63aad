// A bound on a test's wait for something that may block for ever, such as an
// open() on a FIFO: past the bound the watchdog lets the blocked call go on,
// so the test fails instead of hanging.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zelmora::testing {

class Watchdog {
 public:
  // Once `limit` has passed, calls `release`, and again every tenth of a
  // second until the watchdog is destroyed: a call that opens a FIFO more
  // than once needs letting go each time.
  explicit Watchdog(std::function<void()> release, std::chrono::seconds limit = std::chrono::seconds(20));
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  // Whether the limit passed.
  bool fired() const { return fired_; }

 private:
  void watch(std::chrono::seconds limit);

  std::function<void()> release_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool over_ = false;
  std::atomic<bool> fired_ = false;
  std::thread thread_;
};

// Runs `work` under a watchdog; true when it finished within `limit`.
bool FinishesInTime(const std::function<void()>& work, std::function<void()> release,
                    std::chrono::seconds limit = std::chrono::seconds(20));

// Opens the FIFO at `path` at both ends without blocking, which lets a reader
// or a writer blocked in open() on it go on.
void OpenBothEnds(const std::string& path);

}  // namespace zelmora::testing
