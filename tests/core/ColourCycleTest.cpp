// The colour-cycling labels.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

#include "ColourCycle.h"
#include "GameFixture.h"

namespace zelmora {
namespace {

using testing::GameTest;

// Tick moves the counter before it picks the colour, so the first call shows entry 1 and entry 0
// appears only when n reaches the palette's size. Two full rounds show that the order repeats.
TEST(ColourCycle, FirstTickShowsPhaseOneAndTheCycleRepeats) {
  testing::FakeHost host;
  host.open.insert(Window::StartForm);
  std::int16_t tick = 0;
  const ControlId label{Window::StartForm, Control::Label1};
  for (int n = 1; n <= 2 * static_cast<int>(TitlePalette.size()); ++n) {
    Tick(host, label, tick, TitlePalette);
    EXPECT_EQ(host.state(label).colour, TitlePalette[static_cast<std::size_t>(n) % TitlePalette.size()]) << n;
  }
}

TEST(ColourCycle, CounterStartsOverInsteadOfOverflowing) {
  const std::int16_t last = std::numeric_limits<std::int16_t>::max();
  EXPECT_EQ(NextTick(last), 0);
  EXPECT_EQ(NextTick(41), 42);
  // The phase is the counter modulo the palette, worked out by hand here,
  // also for counters a window could only reach by overflowing.
  struct Case {
    std::int16_t tick;
    std::size_t stagePhase;
    std::size_t titlePhase;
  };
  // The phases fit palettes of 10 and 19 colours. -32768 is -3277 × 10 + 2, so its stage phase is
  // 2, while C++'s % would give -8; -1 must likewise land on the last entry, 9 or 18.
  for (const Case c : {Case{-32768, 2, 7}, Case{-1, 9, 18}, Case{0, 0, 0}, Case{last, 7, 11}}) {
    EXPECT_EQ(CycleColour(c.tick, StagePalette), StagePalette[c.stagePhase]) << c.tick;
    EXPECT_EQ(CycleColour(c.tick, TitlePalette), TitlePalette[c.titlePhase]) << c.tick;
  }
  EXPECT_EQ(CycleColour(NextTick(last), TitlePalette), TitlePalette[0]) << "after the wrap the cycle starts over";
}

class WindowCycles : public GameTest {};

TEST_F(WindowCycles, StageLabelCyclesOnlyInIqMode) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  EXPECT_FALSE(host.state({Window::MainForm, Control::Timer1}).timerRunning);
  game.mainForm.Command2_Click();  // give up, back to the start window
  game.startForm.StartIqDiagnosis();
  EXPECT_TRUE(host.state({Window::MainForm, Control::Timer1}).timerRunning);
  // The fake host only records that a timer runs and never fires it, so the test calls the handler
  // itself.
  game.mainForm.Timer1_Timer();
  EXPECT_EQ(host.state({Window::MainForm, Control::Label1}).colour, StagePalette[1]);
}

// Five ticks leave the first opening at entry 5. If the counter outlived the window, the tick
// after reopening would show entry 6 instead of entry 1.
TEST_F(WindowCycles, StartTitleRestartsAtPhaseOneEachTimeTheWindowOpens) {
  ASSERT_TRUE(Start());
  for (int n = 0; n < 5; ++n) game.startForm.Timer2_Timer();
  game.startForm.StartGame();
  game.mainForm.Command2_Click();
  game.startForm.Timer2_Timer();
  EXPECT_EQ(host.state({Window::StartForm, Control::Label1}).colour, TitlePalette[1]);
}

}  // namespace
}  // namespace zelmora
