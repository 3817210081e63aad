// A run of play on a stage 1 of the test's own, in either mode and at any
// difficulty: the fixture of the game window's tests.
#pragma once

#include <cstdint>

#include "GameFixture.h"

namespace zelmora::testing {

class Run : public GameTest {
 protected:
  // Replaces stage 1 and starts a run in the chosen mode.
  void StartWith(const StageRecord& stage1, bool iq = false, int difficulty = 0, int points = 10) {
    auto stages = DefaultStages();
    stages[0] = stage1;
    stages[0].Points = static_cast<std::int16_t>(points);
    ASSERT_TRUE(Start(stages));
    game.optionForm.Option1_Click(difficulty);
    iq ? game.startForm.StartIqDiagnosis() : game.startForm.StartGame();
  }
  // Clicks `pairs` times twice on a tile, then the stage's solution.
  void ClearWithExtraPairs(int pairs, int tile = 24) {
    for (int k = 0; k < pairs; ++k) Click({tile, tile});
    ClickSolution();
  }
};

}  // namespace zelmora::testing
