// The replay of a stage's stored solution.
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "GameFixture.h"

namespace zelmora {
namespace {

using testing::DefaultStages;
using testing::GameTest;
using testing::MakeStage;

// Follows the replay of a stored solution by taking a snapshot of the window each time the game
// waits. The replay runs inside the menu command that accepted the code, so the host's duringWait
// hook is the one place where a test can look at it or interfere. Each snapshot is kept in order,
// and the tests compare the sequence with the stored moves and then check that the stage is
// playable again or that an interrupted replay has stopped.
struct Moment {
  std::u16string clicks;
  std::vector<int> purple;
  bool tilesVisible;
  bool overlaysVisible;
  bool retryEnabled;
  bool menuEnabled;
};

class Replay : public GameTest {
 protected:
  // The solution is stored in another order than the presses that built the board, so the test can
  // tell that the replay follows the stored moves. Stage 2 has no moves at all, and two clicks are
  // made on stage 1 for the replay to discard.
  void SetUp() override {
    auto stages = DefaultStages();
    stages[0] = MakeStage(1, {2, 8, 16, 24}, 4, {8, 2, 24, 16}, u"first", 10);
    stages[1] = MakeStage(2, {}, 0, {}, u"second", 10);
    ASSERT_TRUE(Start(stages));
    game.startForm.StartGame();
    Click({0, 1});
    host.duringWait = [this] { moments.push_back(Now()); };
  }
  // tilesVisible holds only if every tile button is visible, while overlaysVisible holds as soon
  // as one overlay is. That is why one starts as true and the other as false before the loop.
  Moment Now() const {
    Moment m{Label(Control::Label2), {}, true, false, false, false};
    for (int i = 0; i < kTileCount; ++i) {
      const auto index = static_cast<std::int16_t>(i);
      if (host.state({Window::MainForm, Control::Image1, index}).picture == Picture::Purple) m.purple.push_back(i);
      m.tilesVisible = m.tilesVisible && host.state({Window::MainForm, Control::Command1, index}).visible;
      m.overlaysVisible = m.overlaysVisible || host.state({Window::MainForm, Control::Image1, index}).visible;
    }
    m.retryEnabled = host.state({Window::MainForm, Control::Command3}).enabled;
    m.menuEnabled = host.state({Window::MainForm, Control::mnuMenu}).enabled;
    return m;
  }
  void AskForTheSolution() {
    host.modalActions[Window::PasswdForm] = {[this] { game.passwdForm.Command1_Click(kReplayCode); }};
    game.mainForm.mnuRestart_Click();
  }
  std::vector<Moment> moments;
};

// Each move takes two waits of one second, one with the marker and one after the click, so four
// moves give 8 snapshots and 8 seconds. For the second move, moments[2] has tile 2 purple and
// moments[3] shows a count of 2.
TEST_F(Replay, MovesAreShownOneByOneAndTheStageIsSetUpAgain) {
  const int dialogs = host.countModals(Window::JyouhouForm);
  AskForTheSolution();
  EXPECT_EQ(host.boxes.back().text, u"答えを見ますか？");
  EXPECT_EQ(host.boxes.back().title, u"Zelmora");
  ASSERT_EQ(moments.size(), 8u);
  EXPECT_EQ(host.waited, std::chrono::seconds(8));
  const std::vector<int> order = {8, 2, 24, 16};
  for (std::size_t k = 0; k < 4; ++k) {
    const Moment& marked = moments[2 * k];
    const Moment& clicked = moments[2 * k + 1];
    EXPECT_EQ(marked.purple, std::vector<int>{order[k]}) << "move " << k;
    EXPECT_TRUE(clicked.purple.empty()) << "the click repaints the marker away";
    EXPECT_EQ(clicked.clicks, testing::U16(std::to_string(k + 1)));
    for (const Moment* m : {&marked, &clicked}) {
      EXPECT_FALSE(m->tilesVisible);
      EXPECT_TRUE(m->overlaysVisible);
      EXPECT_FALSE(m->retryEnabled);
      EXPECT_FALSE(m->menuEnabled);
    }
  }
  const Moment after = Now();
  EXPECT_EQ(after.clicks, u"0");
  EXPECT_TRUE(after.tilesVisible);
  EXPECT_FALSE(after.overlaysVisible);
  EXPECT_TRUE(after.retryEnabled);
  EXPECT_TRUE(after.menuEnabled);
  // Compared with the loaded stage record, since the replay itself ends on a solved board and the
  // stage has to be set up again from it.
  for (std::size_t i = 0; i < kTileCount; ++i) {
    EXPECT_EQ(game.mainForm.Cells[i], module.StageRec.Cells[i]) << "tile " << i << " is back at the start";
  }
  EXPECT_EQ(TilePicture(0), Picture::Blue) << "the clicks made before the replay are gone";
  EXPECT_EQ(host.countModals(Window::PassForm), 0) << "the replay is not scored";
  EXPECT_EQ(host.countModals(Window::JyouhouForm), dialogs);
  EXPECT_FALSE(module.SolutionMode);
  EXPECT_EQ(module.CurrentStage, 1);
  EXPECT_EQ(module.RetryCount, 1);
  ClickSolution();
  EXPECT_EQ(module.CurrentStage, 2) << "the stage is playable after the replay";
}

// The count is 0 although two clicks were made, because entering the code has already reloaded the
// stage before the question is answered.
TEST_F(Replay, NoKeepsTheStagePlayable) {
  host.yesNoAnswers = {MsgResult::No};
  AskForTheSolution();
  EXPECT_TRUE(moments.empty());
  EXPECT_FALSE(module.SolutionMode);
  EXPECT_EQ(Label(Control::Label2), u"0");
  ClickSolution();
  EXPECT_EQ(module.CurrentStage, 2);
  EXPECT_EQ(host.countModals(Window::PassForm), 1);
}

TEST_F(Replay, StageWithoutMovesRestoresAtOnce) {
  // Undoes the two clicks of SetUp, as each tile is now pressed twice. With the four moves of the
  // solution that makes 8 clicks, within the limit of 12 for a minimum of 4.
  Click({1, 0});
  ClickSolution();
  ASSERT_EQ(module.CurrentStage, 2);
  AskForTheSolution();
  EXPECT_TRUE(moments.empty());
  EXPECT_TRUE(Now().tilesVisible);
  EXPECT_TRUE(Now().menuEnabled);
}

// The third wait is the marker of the second move. Once the window has gone the replay must
// neither click nor wait again, so no fourth snapshot appears.
TEST_F(Replay, GivingUpDuringAWaitStopsTheReplay) {
  host.duringWait = [this] {
    moments.push_back(Now());
    if (moments.size() == 3) game.mainForm.Command2_Click();
  };
  AskForTheSolution();
  EXPECT_EQ(moments.size(), 3u);
  EXPECT_FALSE(host.isOpen(Window::MainForm));
  EXPECT_TRUE(host.isOpen(Window::StartForm));
  EXPECT_FALSE(module.SolutionMode);
  game.startForm.StartGame();
  // The last box is still the give-up question, so StartGame has asked nothing about a solution.
  EXPECT_EQ(host.boxes.back().text, u"本当にギブアップしますか？") << "no replay question on the next run";
  EXPECT_TRUE(Now().tilesVisible);
}

// The window is taken out of the host directly and no handler of the form runs, so the replay has
// to find out by itself after the wait and leave SolutionMode.
TEST_F(Replay, ClosingTheWindowDuringAWaitStopsTheReplay) {
  host.duringWait = [this] {
    moments.push_back(Now());
    if (moments.size() == 2) host.open.erase(Window::MainForm);  // closed through its frame
  };
  AskForTheSolution();
  EXPECT_EQ(moments.size(), 2u);
  EXPECT_FALSE(module.SolutionMode);
}

TEST_F(Replay, WaitEndsOnTheMonotonicClockWhateverTheHostWakesFor) {
  // A host woken early (a window event) after 30 % of each span makes the wait
  // go round again until a full second has passed.
  int rounds = 0;
  host.duringWait = [this, &rounds] {
    ++rounds;
    host.now -= host.lastWait * 7 / 10;
  };
  EXPECT_TRUE(module.WaitSeconds(host, 1.0f));
  EXPECT_GE(host.now - std::chrono::steady_clock::time_point{}, std::chrono::seconds(1));
  EXPECT_GT(rounds, 1);
  // The optional last argument says whether the wait is still wanted. When it turns false during
  // the wait, WaitSeconds returns false, whereas a wait that ran its full time returns true.
  bool wanted = true;
  host.duringWait = [&wanted] { wanted = false; };
  EXPECT_FALSE(module.WaitSeconds(host, 1.0f, [&wanted] { return wanted; }));
}

}  // namespace
}  // namespace zelmora
