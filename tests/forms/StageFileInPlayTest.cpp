// The stage file swapped for something that is not a file during play: the
// real windows tell the player and the program ends instead of freezing.
#include <sys/stat.h>

#include <chrono>
#include <string>

#include <QFile>
#include <gtest/gtest.h>

#include "Cp932.h"
#include "TestSupport.h"
#include "Watchdog.h"

namespace zelmora::forms::test {
namespace {

class StageFileInPlay : public WindowsTest {};

TEST_F(StageFileInPlay, AFifoInTheStageFilesPlaceEndsTheGameInsteadOfFreezingIt) {
  startRun(Control::Command1);
  const std::string path = s.module.StageFilePath();
  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // A game stuck in open() on the FIFO goes on after the bound, and the test
  // fails instead of hanging.
  const zelmora::testing::Watchdog watchdog([path] { zelmora::testing::OpenBothEnds(path); }, std::chrono::seconds(30));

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
