// The game window's logic: whole runs of play in both modes (clears,
// failures, scoring, retry and give-up), its menu commands and how it paints
// the board.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "ColourCycle.h"
#include "Cp932.h"
#include "GameFixture.h"
#include "Numbers.h"
#include "Run.h"

namespace zelmora {
namespace {

using testing::DefaultStages;
using testing::MakeStage;
using testing::Run;
using testing::U16;

// Message texts are compared whole, so the mix of full-width and ASCII exclamation marks and the
// two spaces are part of what is expected.
const std::u16string kTooMany = u"おしいっ！!  クリック回数が多すぎます。";
const std::u16string kIqResult = u"ＩＱ診断結果発表！！";

// Follows one clear from the start window to stage 2. The information dialog must come up once per
// loaded stage, and the password notice must come between the two.
TEST_F(Run, GameModeStageOneToAClearAndTheNextStage) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  EXPECT_FALSE(host.isOpen(Window::StartForm));
  EXPECT_TRUE(host.isOpen(Window::MainForm));
  EXPECT_TRUE(host.state({Window::MainForm, Control::Form}).visible);
  EXPECT_EQ(Label(Control::Label1), u"ステージ：1");
  EXPECT_EQ(Label(Control::Label2), u"0");
  ASSERT_EQ(host.countModals(Window::JyouhouForm), 1);
  const auto& info = host.modals.back();
  EXPECT_EQ(info.text(Control::Label1), u"1");
  EXPECT_EQ(info.text(Control::Label6), u"1");
  EXPECT_EQ(info.text(Control::Label2), u"1");
  // The click limit: a minimum of 1 times the factor 3 of the first difficulty.
  EXPECT_EQ(info.text(Control::Label3), u"3");
  // Stage 1 has no stage before it, so the password entry reads なし, padded with spaces to eight
  // characters. After the clear the same label shows pass1.
  EXPECT_EQ(info.text(Control::Label5), u"なし      ");
  EXPECT_EQ(TilePicture(0), Picture::Red);
  EXPECT_EQ(TilePicture(12), Picture::Blue);

  Click({0});
  ASSERT_EQ(host.countModals(Window::PassForm), 1);
  // Clearing shows the password notice and then loads stage 2, which shows its information. The
  // notice is therefore the last modal but one.
  const auto& notice = host.modals[host.modals.size() - 2];
  EXPECT_EQ(notice.window, Window::PassForm);
  EXPECT_EQ(notice.text(Control::Label1), u"パスワード ：  pass1   ");
  EXPECT_EQ(notice.text(Control::Label2), u"最小カウントでクリアーです。");
  EXPECT_EQ(module.CurrentStage, 2);
  EXPECT_EQ(host.modals.back().window, Window::JyouhouForm);
  EXPECT_EQ(host.modals.back().text(Control::Label5), u"pass1   ");
  EXPECT_EQ(Label(Control::Label1), u"ステージ：2");
  EXPECT_EQ(Label(Control::Label2), u"0");
  EXPECT_TRUE(host.boxes.empty());
}

// One run at a given limit. The total number of clicks is 2 * pairs + presses.size(), so the
// parity of the total is set by the number of presses.
struct LimitCase {
  const char* name;
  int minCount;
  std::vector<int> presses;  // the board, pressed from all blue
  int difficulty;
  int pairs;  // extra clicks in pairs before the presses
  bool clears;
};

// Tries totals at and just past the limit, since the last permitted click must still clear.
// MinCount 5 at the first difficulty gives 5 * 3 = 15, so 15 clicks clear and 16 fail. MinCount 7
// gives 10 at the second difficulty and 7 at the third.
TEST_F(Run, ClickLimitOfEachDifficulty) {
  const std::vector<int> five = {0, 6, 12, 18, 3};
  const std::vector<int> six = {0, 6, 12, 18, 3, 21};
  const std::vector<int> seven = {0, 6, 12, 18, 3, 21, 9};
  const std::vector<int> eight = {0, 6, 12, 18, 3, 21, 9, 15};
  // A case may press more tiles than its MinCount. 16 clicks, for example, are 5 pairs and the six
  // presses, because pairs alone could not turn 15 into 16.
  const std::vector<LimitCase> cases = {
      {"difficulty 1, MinCount 5, 15 clicks", 5, five, 0, 5, true},
      {"difficulty 1, MinCount 5, 16 clicks", 5, six, 0, 5, false},
      {"difficulty 2, MinCount 7, 9 clicks", 7, seven, 1, 1, true},
      {"difficulty 2, MinCount 7, 10 clicks", 7, eight, 1, 1, true},
      {"difficulty 2, MinCount 7, 11 clicks", 7, seven, 1, 2, false},
      {"difficulty 3, MinCount 7, 7 clicks", 7, seven, 2, 0, true},
      {"difficulty 3, MinCount 7, 8 clicks", 7, eight, 2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A session per case gives a fresh stage file, host and module, so no count, dialog or
    // difficulty carries over from the case before.
    testing::Session r;
    auto stages = DefaultStages();
    stages[0] = MakeStage(1, c.presses, c.minCount, c.presses, u"first", 10);
    ASSERT_TRUE(r.Start(stages));
    // The difficulty is set before the game starts, so the first stage is already played under its
    // limit. The index counts from 0 and the case names from 1.
    r.game.optionForm.Option1_Click(c.difficulty);
    r.game.startForm.StartGame();
    // Pressing a tile twice restores the board, so a pair adds two clicks and leaves the same
    // solution to be played.
    for (int k = 0; k < c.pairs; ++k) {
      r.game.mainForm.Command1_Click(24);
      r.game.mainForm.Command1_Click(24);
    }
    for (std::size_t k = 0; k < c.presses.size(); ++k) {
      EXPECT_TRUE(r.host.boxes.empty()) << "the limit is checked only on the completing click";
      r.game.mainForm.Command1_Click(c.presses[k]);
    }
    if (c.clears) {
      EXPECT_TRUE(r.host.boxes.empty());
      EXPECT_EQ(r.module.CurrentStage, 2);
      EXPECT_EQ(r.host.countModals(Window::PassForm), 1);
    } else {
      ASSERT_EQ(r.host.boxes.size(), 1u);
      EXPECT_EQ(r.host.boxes[0].text, kTooMany);
      EXPECT_EQ(r.host.boxes[0].title, u"残念････");
      EXPECT_EQ(r.module.CurrentStage, 1);
      EXPECT_EQ(r.host.countModals(Window::PassForm), 0);
      // One dialog came with the start of the game and the second with the reload after the
      // failure.
      EXPECT_EQ(r.host.countModals(Window::JyouhouForm), 2) << "the stage is loaded again with its information";
      EXPECT_EQ(r.host.text(Window::MainForm, Control::Label2), u"0");
    }
    // The fixture's TearDown looks at its own host only, so the check for closed windows is
    // repeated for this session.
    EXPECT_EQ(r.host.touchedClosed, 0);
  }
}

// Plays a longer clear, a minimal one and a longer one again, so that a minimum remembered from
// the stage before would show up in the third notice.
TEST_F(Run, ClearNoticeSaysMinimumOnlyForAMinimalClear) {
  StartWith(MakeStage(1, {7}, 1, {7}, u"first", 10));
  // Three clicks against a minimum of 1: still within the limit of 3, but not minimal.
  ClearWithExtraPairs(1);
  ASSERT_EQ(host.countModals(Window::PassForm), 1);
  EXPECT_EQ(host.modals[host.modals.size() - 2].text(Control::Label2), u"クリアーです。");
  // This is stage 2 from the default stages, solved in one click.
  ClickSolution();
  EXPECT_EQ(host.modals[host.modals.size() - 2].text(Control::Label2), u"最小カウントでクリアーです。");
  ClearWithExtraPairs(1);
  EXPECT_EQ(host.modals[host.modals.size() - 2].text(Control::Label2), u"クリアーです。");
}

// An IQ clear raises no notice that could use up a remembered minimum, so it must not surface in
// the first notice of the next normal game.
TEST_F(Run, MinimumNoticeIsNotCarriedOverFromAnIqDiagnosis) {
  StartWith(MakeStage(1, {7}, 1, {7}, u"first", 10), true);
  ClickSolution();  // a minimal clear in IQ mode shows no notice
  // With no answer queued the host replies Yes to the give-up question, so the diagnosis ends and
  // its result window opens.
  game.mainForm.Command2_Click();
  game.iqForm.Command1_Click();
  game.startForm.StartGame();
  ClearWithExtraPairs(1);
  EXPECT_EQ(host.modals[host.modals.size() - 2].text(Control::Label2), u"クリアーです。");
}

// Checks the two ways back to the beginning of a stage: the player's own retry skips the
// information dialog, while running over the limit shows it again.
TEST_F(Run, RetryInGameModeReloadsWithoutInformationAndFailureReloadsWithIt) {
  StartWith(MakeStage(1, {0, 6, 12}, 3, {0, 6, 12}, u"first", 10), false, 2);
  Click({0, 6});
  EXPECT_EQ(Label(Control::Label2), u"2");
  game.mainForm.Command3_Click();
  EXPECT_EQ(host.countModals(Window::JyouhouForm), 1);
  EXPECT_EQ(Label(Control::Label2), u"0");
  // Tile 0 starts red and the click on it made it blue, so red here proves that the board itself
  // was restored and not just the counter.
  EXPECT_EQ(TilePicture(0), Picture::Red);
  // Retries are counted in IQ mode, where they cost points; in game mode the count stays at 0.
  EXPECT_EQ(module.RetryCount, 0);
  ClearWithExtraPairs(1);  // 5 clicks at difficulty 3: over the limit
  EXPECT_EQ(host.countBoxes(u"残念････"), 1);
  EXPECT_EQ(host.countModals(Window::JyouhouForm), 2);
}

// Plays the whole stage file. After the last stage there is no further information dialog, so the
// password notice remains the last modal.
TEST_F(Run, AllThirtyFiveStagesInGameModeEndWithTheSelectPassword) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  for (int n = 1; n <= 35; ++n) {
    // Stops at the first stage that did not follow on, before its wrong solution is clicked on
    // another board.
    ASSERT_EQ(module.CurrentStage, n);
    ClickSolution();
  }
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, u"おめでとう！！ 全てのステージをクリアしました。！！");
  EXPECT_EQ(host.boxes[0].title, u"パーフェクト！！");
  EXPECT_EQ(host.modals.back().window, Window::PassForm);
  EXPECT_EQ(host.modals.back().text(Control::Label1), u"パスワード ：  pass35  ");
  EXPECT_EQ(host.modals.back().text(Control::Label2), u"最小カウントでクリアーです。");
  EXPECT_FALSE(host.isOpen(Window::MainForm));
  EXPECT_TRUE(host.isOpen(Window::StartForm));
  EXPECT_EQ(module.CurrentStage, 1);
}

// Gives up twice in the middle of stage 2, with the click count and the board changed, so that a
// refused give-up has something to lose.
TEST_F(Run, GiveUpNoKeepsEverythingAndYesReturnsToTheStart) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  ClickSolution();
  Click({10, 20});
  // Queues one answer. It is used up by the first question, and the second falls back to Yes.
  host.yesNoAnswers = {MsgResult::No};
  game.mainForm.Command2_Click();
  EXPECT_EQ(host.boxes.back().text, u"本当にギブアップしますか？");
  EXPECT_EQ(host.boxes.back().title, u"Zelmora");
  EXPECT_EQ(host.boxes.back().buttons, MsgButtons::YesNo);
  EXPECT_TRUE(host.isOpen(Window::MainForm));
  EXPECT_EQ(module.CurrentStage, 2);
  EXPECT_EQ(Label(Control::Label2), u"2");
  EXPECT_EQ(game.mainForm.ClickCount, 2);
  EXPECT_EQ(TilePicture(10), Picture::Red);

  game.mainForm.Command2_Click();  // Yes
  EXPECT_FALSE(host.isOpen(Window::MainForm));
  EXPECT_TRUE(host.isOpen(Window::StartForm));
  EXPECT_EQ(module.CurrentStage, 1);
  // The result window belongs to IQ mode; giving up a normal game goes straight to the start
  // window.
  EXPECT_FALSE(host.isOpen(Window::IQForm));
}

struct ScoreCase {
  int minCount;  // declared; the board always takes one press
  int pairs;     // extra clicks in pairs
  int retries;
  // Points taken off the stage's worth, the sum of the penalty for extra clicks and the one for
  // retries.
  int lost;
};

// Extra clicks d = 1 + 2 * pairs - minCount; penalties for d and for retries.
TEST_F(Run, IqPenaltiesForExtraClicksAndRetries) {
  // The rows sit around the steps of both penalties. For extra clicks, d = 3 costs 1 and d = 4
  // costs 2, and from 14 on the cost stays at 6. For retries, 10 cost 5, 11 cost 8, and from 17 on
  // the cost stays at 14. A negative d, as with MinCount 3 and one click, costs nothing.
  const std::vector<ScoreCase> cases = {
      {.minCount = 1, .pairs = 0, .retries = 0, .lost = 0},
      {.minCount = 2, .pairs = 1, .retries = 0, .lost = 1},
      {.minCount = 1, .pairs = 1, .retries = 0, .lost = 1},
      {.minCount = 2, .pairs = 2, .retries = 0, .lost = 1},
      {.minCount = 1, .pairs = 2, .retries = 0, .lost = 2},
      {.minCount = 2, .pairs = 3, .retries = 0, .lost = 2},
      {.minCount = 1, .pairs = 3, .retries = 0, .lost = 3},
      {.minCount = 2, .pairs = 4, .retries = 0, .lost = 3},
      {.minCount = 1, .pairs = 4, .retries = 0, .lost = 4},
      {.minCount = 1, .pairs = 5, .retries = 0, .lost = 4},
      {.minCount = 2, .pairs = 6, .retries = 0, .lost = 5},
      {.minCount = 1, .pairs = 6, .retries = 0, .lost = 5},
      {.minCount = 2, .pairs = 7, .retries = 0, .lost = 5},
      {.minCount = 1, .pairs = 7, .retries = 0, .lost = 6},
      {.minCount = 1, .pairs = 50, .retries = 0, .lost = 6},
      {.minCount = 3, .pairs = 0, .retries = 0, .lost = 0},
      {.minCount = 1, .pairs = 0, .retries = 1, .lost = 1},
      {.minCount = 1, .pairs = 0, .retries = 2, .lost = 1},
      {.minCount = 1, .pairs = 0, .retries = 3, .lost = 2},
      {.minCount = 1, .pairs = 0, .retries = 4, .lost = 2},
      {.minCount = 1, .pairs = 0, .retries = 5, .lost = 3},
      {.minCount = 1, .pairs = 0, .retries = 6, .lost = 3},
      {.minCount = 1, .pairs = 0, .retries = 7, .lost = 4},
      {.minCount = 1, .pairs = 0, .retries = 8, .lost = 4},
      {.minCount = 1, .pairs = 0, .retries = 9, .lost = 5},
      {.minCount = 1, .pairs = 0, .retries = 10, .lost = 5},
      {.minCount = 1, .pairs = 0, .retries = 11, .lost = 8},
      {.minCount = 1, .pairs = 0, .retries = 12, .lost = 8},
      {.minCount = 1, .pairs = 0, .retries = 13, .lost = 9},
      {.minCount = 1, .pairs = 0, .retries = 14, .lost = 9},
      {.minCount = 1, .pairs = 0, .retries = 15, .lost = 10},
      {.minCount = 1, .pairs = 0, .retries = 16, .lost = 10},
      {.minCount = 1, .pairs = 0, .retries = 17, .lost = 14},
      {.minCount = 1, .pairs = 0, .retries = 40, .lost = 14},
      {.minCount = 2, .pairs = 1, .retries = 2, .lost = 2},
      {.minCount = 1, .pairs = 7, .retries = 17, .lost = 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "MinCount " << c.minCount << ", pairs " << c.pairs << ", retries "
                                      << c.retries);
    testing::Session r;
    auto stages = DefaultStages();
    // Worth 30 points so that even the largest loss, 6 + 14 = 20, leaves the stage above zero; at
    // zero or below the diagnosis would end instead of going on to stage 2.
    stages[0] = MakeStage(1, {12}, c.minCount, {12}, u"first", 30);
    ASSERT_TRUE(r.Start(stages));
    r.game.startForm.StartIqDiagnosis();
    // Retries come before the extra clicks because each of them loads the stage again.
    for (int k = 0; k < c.retries; ++k) r.game.mainForm.Command3_Click();
    EXPECT_EQ(r.module.RetryCount, c.retries) << "retries are kept in IQ mode";
    for (int k = 0; k < c.pairs; ++k) {
      r.game.mainForm.Command1_Click(0);
      r.game.mainForm.Command1_Click(0);
    }
    r.game.mainForm.Command1_Click(12);
    EXPECT_EQ(r.module.IqTotal, 30 - c.lost);
    EXPECT_EQ(r.module.CurrentStage, 2);
    // The count belongs to one stage, so the next one starts without the retries of the last.
    EXPECT_EQ(r.module.RetryCount, 0);
    EXPECT_EQ(r.host.touchedClosed, 0);
  }
}

// Besides the score, checks what IQ mode changes on the window: no click limit, and the option and
// restart commands disabled.
TEST_F(Run, IqStageWorthTenWithTwoExtraClicksAddsNine) {
  StartWith(MakeStage(1, {12}, 1, {12}, u"first", 10), true);
  EXPECT_EQ(Label(Control::Label1), u"IQ挑戦中：1");
  EXPECT_EQ(host.modals.back().text(Control::Label3), u"∞");
  EXPECT_FALSE(host.state({Window::MainForm, Control::mnuOption}).enabled);
  EXPECT_FALSE(host.state({Window::MainForm, Control::mnuRestart}).enabled);
  // Three clicks against a minimum of 1 give d = 2, which costs one point: 10 - 1 = 9.
  ClearWithExtraPairs(1);
  EXPECT_EQ(module.IqTotal, 9);
  EXPECT_EQ(host.countModals(Window::PassForm), 0) << "no passwords in IQ mode";
  EXPECT_EQ(Label(Control::Label1), u"IQ挑戦中：2");
}

// Covers both sides of the condition. 2 points less 1 for two extra clicks and 1 for one retry is
// exactly 0; 10 less 6 and 14 is -10.
TEST_F(Run, IqDiagnosisEndsWhenAStageFallsToZeroOrBelow) {
  struct Case {
    int points, pairs, retries;
  };
  for (const Case c : {Case{2, 1, 1}, Case{10, 7, 17}}) {
    SCOPED_TRACE(c.points);
    testing::Session r;
    auto stages = DefaultStages();
    ASSERT_TRUE(r.Start(stages));
    r.game.startForm.StartIqDiagnosis();
    stages[1] = MakeStage(2, {12}, 1, {12}, u"second", c.points);
    // Stage 1 is already loaded and stage 2 is read when stage 1 clears, so rewriting the file now
    // still decides what stage 2 is worth.
    testing::WriteStageFile(r.StageFile(), stages);
    r.game.mainForm.Command1_Click(0);  // stage 1 adds 10
    for (int k = 0; k < c.retries; ++k) r.game.mainForm.Command3_Click();
    for (int k = 0; k < c.pairs; ++k) {
      r.game.mainForm.Command1_Click(0);
      r.game.mainForm.Command1_Click(0);
    }
    r.game.mainForm.Command1_Click(12);
    ASSERT_EQ(r.host.boxes.size(), 1u);
    EXPECT_EQ(r.host.boxes[0].text, kIqResult);
    EXPECT_EQ(r.host.boxes[0].title, u"Zelmora");
    EXPECT_EQ(r.module.IqTotal, 10) << "the failing stage adds nothing";
    EXPECT_FALSE(r.host.isOpen(Window::MainForm));
    EXPECT_TRUE(r.host.isOpen(Window::IQForm));
    EXPECT_FALSE(r.module.IqMode);
    EXPECT_EQ(r.module.CurrentStage, 1);
    EXPECT_EQ(r.host.touchedClosed, 0);
  }
}

// After a refused and an accepted give-up, the total outlives the diagnosis for the result window.
// It is the next start that has to set it back to 0.
TEST_F(Run, IqGiveUpShowsTheResultAndASecondDiagnosisStartsFromZero) {
  StartWith(MakeStage(1, {12}, 1, {12}, u"first", 10), true);
  ClickSolution();
  ASSERT_EQ(module.IqTotal, 10);
  host.yesNoAnswers = {MsgResult::No};
  game.mainForm.Command2_Click();
  EXPECT_TRUE(module.IqMode);
  EXPECT_TRUE(host.isOpen(Window::MainForm));
  game.mainForm.Command2_Click();
  EXPECT_EQ(host.boxes.back().text, kIqResult);
  EXPECT_TRUE(host.isOpen(Window::IQForm));
  EXPECT_FALSE(module.IqMode);
  EXPECT_EQ(module.CurrentStage, 1);
  game.iqForm.Command1_Click();
  EXPECT_TRUE(host.isOpen(Window::StartForm));
  game.startForm.StartIqDiagnosis();
  EXPECT_EQ(module.IqTotal, 0);
  EXPECT_EQ(Label(Control::Label1), u"IQ挑戦中：1");
}

// Clearing the last stage ends the diagnosis without adding its points: 34 stages at 10 points
// give 340. The congratulation comes before the result message.
TEST_F(Run, IqThroughStageThirtyFiveLeavesItsPointsOut) {
  ASSERT_TRUE(Start());
  game.startForm.StartIqDiagnosis();
  for (int n = 1; n <= 35; ++n) ClickSolution();
  EXPECT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].title, u"パーフェクト！！");
  EXPECT_EQ(host.boxes[1].text, kIqResult);
  EXPECT_EQ(module.IqTotal, 34 * 10);
  EXPECT_TRUE(host.isOpen(Window::IQForm));
  EXPECT_FALSE(host.isOpen(Window::MainForm));
  EXPECT_FALSE(module.IqMode);
  EXPECT_EQ(module.CurrentStage, 1);
}

// Drives the result window by hand through its timers: Timer2 counts up from 0 to the total, then
// stops and hands over to Timer1, which cycles the colours. The second round opens the same window
// again and must find OK disabled and the count back at 0.
TEST_F(Run, IqResultCountsUpThenCyclesAndEnablesOk) {
  for (int total : {0, 3}) {
    SCOPED_TRACE(total);
    module.IqTotal = static_cast<std::int16_t>(total);
    host.showModeless(Window::IQForm);
    const ControlId ok{Window::IQForm, Control::Command1};
    EXPECT_FALSE(host.state(ok).enabled);
    // Showing 0 takes a tick of its own, so a total of 3 needs four ticks and a total of 0 needs
    // one.
    for (int shown = 0; shown <= total; ++shown) {
      EXPECT_FALSE(host.state(ok).enabled) << "OK stays off while counting";
      game.iqForm.Timer2_Timer();
      EXPECT_EQ(host.text(Window::IQForm, Control::Label1), U16(std::to_string(shown)));
    }
    EXPECT_TRUE(host.state(ok).enabled);
    EXPECT_TRUE(host.state({Window::IQForm, Control::Timer1}).timerRunning);
    EXPECT_FALSE(host.state({Window::IQForm, Control::Timer2}).timerRunning);
    game.iqForm.Timer1_Timer();
    EXPECT_EQ(host.state({Window::IQForm, Control::Label1}).colour, TitlePalette[1]);
    game.iqForm.Command1_Click();
    EXPECT_FALSE(host.isOpen(Window::IQForm));
    EXPECT_TRUE(host.isOpen(Window::StartForm));
  }
}

// Uses IQ mode because it has no click limit. The counter must stop at 32767, the largest signed
// 16-bit value, instead of wrapping to a negative count that would look like a clear below the
// minimum.
TEST_F(Run, FortyThousandClicksOnOneStageLeaveTheGameWorking) {
  StartWith(MakeStage(1, {12}, 1, {12}, u"first", 10), true);
  for (int k = 0; k < 20000; ++k) Click({0, 0});
  EXPECT_EQ(game.mainForm.ClickCount, 32767);
  EXPECT_EQ(Label(Control::Label2), u"32767");
  ClickSolution();
  // d is 32767 - 1, far past the last step, so the penalty is 6 and 10 - 6 = 4 points remain.
  EXPECT_EQ(module.IqTotal, 4) << "the largest extra-click penalty";
  EXPECT_EQ(module.CurrentStage, 2);
}

TEST_F(Run, IqTotalStopsAtItsLimit) {
  auto stages = DefaultStages();
  // Two stages would add up to 60000, more than a signed 16-bit total can hold, so the sum has to
  // stop at 32767.
  for (auto& s : stages) s.Points = 30000;
  ASSERT_TRUE(Start(stages));
  game.startForm.StartIqDiagnosis();
  ClickSolution();
  ClickSolution();
  EXPECT_EQ(module.IqTotal, 32767);
}

TEST_F(Run, OptionsTakeEffectAtOnceAndShowTheNewLimit) {
  StartWith(MakeStage(1, {0, 6, 12, 18, 3, 21, 9}, 7, {0, 6, 12, 18, 3, 21, 9}, u"first", 10));
  // The action runs while the option dialog is open and plays the part of the player, since a
  // modal call returns only once the dialog is done.
  host.modalActions[Window::OptionForm] = {[this] {
    EXPECT_TRUE(host.state({Window::OptionForm, Control::Option1, 0}).checked);
    game.optionForm.Option1_Click(1);
    game.optionForm.Command1_Click();
  }};
  game.mainForm.mnuOption_Click();
  EXPECT_EQ(host.modals.back().window, Window::JyouhouForm);
  // The limit for MinCount 7 falls from 21 to 10 in the stage being played, without a restart.
  EXPECT_EQ(host.modals.back().text(Control::Label3), u"10");
  EXPECT_EQ(host.modals.back().text(Control::Label6), u"2");
  // No OK click this time: the choice must count from the moment it is made, however the dialog is
  // closed.
  host.modalActions[Window::OptionForm] = {[this] { game.optionForm.Option1_Click(2); }};  // then the frame
  game.mainForm.mnuOption_Click();
  EXPECT_EQ(module.Difficulty, 2);
  EXPECT_EQ(module.ClearFactor, 1.0f);
  game.mainForm.mnuStage_Click();
  EXPECT_EQ(host.modals.back().text(Control::Label3), u"7");
}

TEST_F(Run, MenuCommandsOfTheGameWindow) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  game.mainForm.hgd_Click();
  EXPECT_EQ(host.helpOpened, std::vector<std::string>{(folder.path() / "zelmora.hlp").string()});
  game.mainForm.mnuVar_Click();
  EXPECT_EQ(host.modals.back().window, Window::About);
  host.yesNoAnswers = {MsgResult::No};
  game.mainForm.mnuEnd_Click();
  EXPECT_EQ(host.boxes.back().text, u"終了しますか？");
  // The No answer leaves the game running; the same command then gets the default Yes and ends it
  // with code 0.
  EXPECT_FALSE(host.exitCode.has_value());
  game.mainForm.mnuEnd_Click();
  EXPECT_EQ(host.exitCode, 0);
}

TEST_F(Run, MissingHelpFileIsToldAndTheGameGoesOn) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  host.helpExists = false;
  game.mainForm.hgd_Click();
  ASSERT_EQ(host.boxes.size(), 1u);
  // The message names the full path. HelpFile is held in UTF-8 and the host's texts in UTF-16,
  // hence the conversion.
  EXPECT_EQ(host.boxes[0].text, u"ヘルプファイル「" + Utf8ToUtf16(module.HelpFile) + u"」が見つかりません。");
  EXPECT_EQ(host.boxes[0].title, u"Zelmora");
  EXPECT_EQ(host.boxes[0].buttons, MsgButtons::Ok);
  EXPECT_TRUE(host.isOpen(Window::MainForm));
  EXPECT_FALSE(host.exitCode.has_value());
}

// Unlike the same command in the game window, quitting here ends at once without a question.
TEST_F(Run, StartWindowQuitAsksNothing) {
  ASSERT_TRUE(Start());
  game.startForm.mnuEnd_Click();
  EXPECT_EQ(host.exitCode, 0);
  EXPECT_TRUE(host.boxes.empty());
}

// The game window's logic on an all-blue board, without a stage file.
class MainFormLogicPaint : public ::testing::Test {
 protected:
  // Marks the window as open and fills the board directly, so a test can paint without start-up or
  // a loaded stage.
  void SetUp() override {
    host.open.insert(Window::MainForm);
    logic.Cells.Cells.fill(kBlue);
  }
  testing::FakeHost host;
  Module1 module;
  // Built from module and host, so it has to stay declared after them: members are initialised in
  // order of declaration.
  MainFormLogic logic{module, host};
};

TEST_F(MainFormLogicPaint, FlipCellRepaintsTheTileButtonsAndOverlaysItFlipped) {
  logic.Command1_Click(12);
  // Tile 12 and its four neighbours on the board of five by five.
  const std::set<int> red = {7, 11, 12, 13, 17};
  for (int i = 0; i < kTileCount; ++i) {
    const auto index = static_cast<std::int16_t>(i);
    EXPECT_EQ(logic.Cells[static_cast<std::size_t>(i)], red.count(i) ? kRed : kBlue) << i;
    // An empty picture means that none was ever sent, so this also proves that the other 20 tiles
    // were left alone.
    const std::optional<Picture> expected = red.count(i) ? std::optional(Picture::Red) : std::nullopt;
    EXPECT_EQ(host.state({Window::MainForm, Control::Command1, index}).picture, expected) << i;
    EXPECT_EQ(host.state({Window::MainForm, Control::Image1, index}).picture, expected) << i;
  }
}

// A value that is neither red nor blue can come from the stage file. It does not stop the board
// from counting as complete, and flipping takes its bitwise complement, here -6, which has no
// picture to show.
TEST_F(MainFormLogicPaint, OddTileValueIsNeitherRedNorRepainted) {
  logic.Cells[7] = 5;
  EXPECT_TRUE(logic.Cells.IsComplete());
  logic.FlipCell(7);
  EXPECT_EQ(logic.Cells[7], ~5);
  EXPECT_FALSE(host.state({Window::MainForm, Control::Command1, 7}).picture.has_value());
  EXPECT_FALSE(host.state({Window::MainForm, Control::Image1, 7}).picture.has_value());
  // The neighbour holds an ordinary value and is still flipped and painted.
  EXPECT_EQ(host.state({Window::MainForm, Control::Command1, 6}).picture, Picture::Red);
}

// The window already shows the rest of the board, so a click sends the
// pictures of the tiles it flipped and no others.
TEST_F(Run, AClickRepaintsOnlyTheTilesItFlips) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  // Forgets the pictures sent while the stage was loaded, which covered more than this click.
  host.picturesSet.clear();
  Click({12});
  // A multiset, so that a tile painted twice would fail the comparison as well.
  std::multiset<std::pair<Control, int>> painted;
  for (const ControlId& id : host.picturesSet) {
    EXPECT_EQ(id.window, Window::MainForm);
    painted.insert({id.control, id.index});
  }
  std::multiset<std::pair<Control, int>> flipped;
  for (int i : {7, 11, 12, 13, 17}) {
    flipped.insert({Control::Command1, i});
    flipped.insert({Control::Image1, i});
  }
  EXPECT_EQ(painted, flipped);
  // Leaving tiles out must not leave the window stale: what it shows still has to match the cells
  // on the whole board.
  for (int i = 0; i < kTileCount; ++i) {
    const auto value = game.mainForm.Cells[static_cast<std::size_t>(i)];
    EXPECT_EQ(TilePicture(i), value == kBlue ? Picture::Blue : Picture::Red) << i;
  }
}

}  // namespace
}  // namespace zelmora
