// The committed data/Stage.dat is exactly what the generator makes.
#include "StageSetGenerator.h"

#include <gtest/gtest.h>

#include "DataFiles.h"
#include "StageFile.h"

namespace zelmora {
namespace {

using test::Bytes;

// Compares the generator's output with the committed stage file byte for byte, once in this
// process and once through the command-line tool. It then holds the generated records against the
// plan and against what the game's own reader decodes from the committed file.
TEST(StageSetGenerator, MakesTheCommittedFile) {
  const Bytes generated = StageSetGenerator().GenerateFile();
  EXPECT_EQ(generated.size(), 35u * 128u);
  EXPECT_TRUE(generated == test::ReadBytes(test::kShippedStageDat))
      << "data/Stage.dat is stale: rebuild it with the target zelmora-stage-data";
}

TEST(StageSetGenerator, CommandRegeneratesTheCommittedFile) {
  const test::TestFolder folder;
  const auto out = folder / "Stage.dat";
  // The path is put in quotes because RunStages hands its arguments to a shell. The assertion
  // stops the test before it reads a file that a failed run may not have written.
  ASSERT_EQ(test::RunStages("generate '" + out.string() + "'", folder / "output.txt"), 0)
      << test::ReadText(folder / "output.txt");
  EXPECT_TRUE(test::ReadBytes(out) == test::ReadBytes(test::kShippedStageDat));
}

TEST(StageSetGenerator, RecordsFollowThePlan) {
  const auto records = StageSetGenerator().Generate();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kStageCount));
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].StageNo, static_cast<int>(i + 1));
    EXPECT_EQ(records[i].MinCount, StageSetGenerator::Plan()[i].minCount) << "stage " << i + 1;
    EXPECT_EQ(records[i].Points, StageSetGenerator::Plan()[i].points) << "stage " << i + 1;
    // A shortest solution is a set of tiles, stored in ascending order.
    for (int k = 1; k < records[i].MinCount; ++k) {
      // Strictly less, so a repeated tile fails too: two presses of one tile cancel out and could
      // not be part of a shortest solution.
      EXPECT_LT(records[i].Solution[static_cast<std::size_t>(k - 1)], records[i].Solution[static_cast<std::size_t>(k)]);
    }
  }
}

TEST(StageSetGenerator, ShippedRecordsReadBackThroughTheGameReader) {
  const auto records = StageSetGenerator().Generate();
  for (int n = 1; n <= kStageCount; ++n) {
    const ReadResult read = ReadStageRecord(test::kShippedStageDat, n);
    ASSERT_EQ(read.error, ReadError::None) << "record " << n;
    EXPECT_EQ(read.record, records[static_cast<std::size_t>(n - 1)]) << "record " << n;
    // Reading reports only trouble with the file; the ranges of the values are judged separately
    // here.
    EXPECT_EQ(CheckStageRecord(read.record), RecordFault::None) << "record " << n;
  }
}

}  // namespace
}  // namespace zelmora
