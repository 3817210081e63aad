// A game on a small stage file of the test's own, played through FakeHost.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "FakePlatform.h"
#include "Game.h"
#include "Module1.h"
#include "StageFile.h"
#include "Watchdog.h"

namespace zelmora::testing {

// A board reached from all blue by pressing `presses`, with the stage's
// declared minimum and solution.
StageRecord MakeStage(int stageNo, const std::vector<int>& presses, int minCount, const std::vector<int>& solution,
                      std::u16string_view password, int points);

// 35 stages; stage n is solved by pressing tile n - 1 (mod 25) once, worth
// 10 points, password "pass" followed by n.
std::vector<StageRecord> DefaultStages();

std::u16string U16(std::string_view ascii);

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteStageFile(const std::filesystem::path& file, const std::vector<StageRecord>& stages);

// Something other than a regular file put in the stage file's place, as a
// player or a broken copy might leave it: a folder, a FIFO, a link to a
// character device or a bound UNIX socket.
class StandIn {
 public:
  StandIn(FileKind kind, const std::filesystem::path& path);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;
  const char* name() const;
  // Lets a reader that waits on it go on: a FIFO is opened at both ends and
  // closed again, so a reader blocked in open() wakes and finds no data.
  void release() const;

 private:
  FileKind kind_;
  std::filesystem::path path_;
  int socket_ = -1;
};

// A game of its own in a temporary program folder.
class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Writes the stage file and runs start-up; returns what Main returned.
  bool Start(const std::vector<StageRecord>& stages = DefaultStages());
  // Clicks the tiles of the board in order, as the player would.
  void Click(std::initializer_list<int> tiles);
  void Click(const std::vector<int>& tiles);
  void ClickSolution();
  std::u16string Label(Control c) const { return host.text(Window::MainForm, c); }
  Picture TilePicture(int i) const;
  std::string StageFile() const { return (folder.path() / "Stage.dat").string(); }

  TempFolder folder;
  FakeHost host;
  FakePlatform platform;
  Module1 module;
  Game game{module, host};
};

class GameTest : public ::testing::Test, public Session {
 protected:
  // Whatever a test did, the game never changed a window that was closed.
  void TearDown() override { EXPECT_EQ(host.touchedClosed, 0); }
};

}  // namespace zelmora::testing
