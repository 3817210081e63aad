// The deterministic stage set shipped as data/Stage.dat.
#pragma once

#include <array>
#include <vector>

#include "Gf2Solver.h"
#include "StageFile.h"

namespace zelmora {

class StageSetGenerator {
 public:
  struct StagePlan {
    int minCount;  // clicks the board's shortest solution takes
    int points;    // IQ points of the stage
  };
  // The difficulty ramp: stage n is entry n - 1.
  static const std::array<StagePlan, kStageCount>& Plan();

  // The 35 records, stage 1 first. The same every run and on every platform:
  // the random choices come from a fixed-seed generator written out here, not
  // from the standard library's distributions.
  std::vector<StageRecord> Generate() const;
  // The whole file: 35 slots of 128 bytes.
  std::vector<unsigned char> GenerateFile() const;

 private:
  Gf2Solver solver_;
};

}  // namespace zelmora
