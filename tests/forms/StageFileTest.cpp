// The stage file swapped for something that is not a file during play: the
// real windows tell the player and the program ends instead of freezing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <QFile>
#include <gtest/gtest.h>

#include "Cp932.h"
#include "TestSupport.h"

namespace zelmora::forms::test {
namespace {

// Opens the FIFO for writing if the test has not ended in time: a game stuck
// in open() on it then goes on, so the test fails instead of hanging.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { watch(); }) {}
  ~FifoWatchdog() {
    {
      const std::lock_guard lock(mutex_);
      over_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;
  bool fired() const { return fired_; }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::seconds(30), [this] { return over_; })) return;
    fired_ = true;
    const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
  }

  std::string fifo_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool over_ = false;
  std::atomic<bool> fired_ = false;
  std::thread thread_;
};

class StageFileInPlay : public WindowsTest {};

TEST_F(StageFileInPlay, AFifoInTheStageFilesPlaceEndsTheGameInsteadOfFreezingIt) {
  startRun(Control::Command1);
  const std::string path = s.module.StageFilePath();
  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const FifoWatchdog watchdog(path);

  script.message(QStringLiteral("Zelmora"),
                 Str(u"ステージファイル「" + Utf8ToUtf16(path) + u"」は読み込めるファイルではありません（名前付きパイプです）。"),
                 QStringLiteral("OK"));
  Click(s.control(Window::MainForm, Control::Command3));  // the retry reads the stage again
  EXPECT_FALSE(watchdog.fired()) << "the game froze on the FIFO";
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(s.host.ended());
  EXPECT_EQ(s.host.exitCode(), 1) << "the same end as a broken file";
  ResetEventLoops();
}

}  // namespace
}  // namespace zelmora::forms::test
