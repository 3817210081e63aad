// The flip rule and the completion test of the board.
#include <gtest/gtest.h>

#include <set>

#include "Board.h"

namespace zelmora {
namespace {

Board AllBlue() {
  Board b;
  b.Cells.fill(kBlue);
  return b;
}

std::set<int> RedTiles(const Board& b) {
  std::set<int> red;
  for (int i = 0; i < kTileCount; ++i) {
    if (b.Cells[static_cast<std::size_t>(i)] == kRed) red.insert(i);
  }
  return red;
}

// The neighbours of each tile as the board's rule lists them, position by
// position; the game works them out from rows and columns instead.
std::set<int> ListedNeighbours(int i) {
  if (i == 0) return {1, 5};
  if (i >= 1 && i <= 3) return {i - 1, i + 1, i + 5};
  if (i == 4) return {3, 9};
  if (i == 5 || i == 10 || i == 15) return {i - 5, i + 5, i + 1};
  if (i == 9 || i == 14 || i == 19) return {i - 1, i - 5, i + 5};
  if (i < 20) return {i + 1, i - 1, i - 5, i + 5};
  if (i == 20) return {15, 21};
  if (i <= 23) return {i + 1, i - 1, i - 5};
  return {23, 19};
}

// Every tile flips itself and exactly the neighbours the rule lists; no window
// is needed to work out a board.
TEST(Board, EachTileFlipsItselfAndItsOrthogonalNeighbours) {
  for (int i = 0; i < kTileCount; ++i) {
    Board b = AllBlue();
    const TileSet flipped = b.Flip(i);
    std::set<int> expected = ListedNeighbours(i);
    expected.insert(i);
    EXPECT_EQ(RedTiles(b), expected) << "tile " << i;
    std::set<int> said;
    for (int t = 0; t < kTileCount; ++t) {
      if (flipped.test(static_cast<std::size_t>(t))) said.insert(t);
    }
    EXPECT_EQ(said, expected) << "the tiles tile " << i << " says it flipped";
    const int row = TileRow(i);
    const int col = TileColumn(i);
    const bool corner = (row == 0 || row == 4) && (col == 0 || col == 4);
    const bool edge = !corner && (row == 0 || row == 4 || col == 0 || col == 4);
    EXPECT_EQ(expected.size(), corner ? 3u : edge ? 4u : 5u) << "tile " << i;
    EXPECT_EQ(b.Cells[25], kBlue) << "the unused entry is never flipped";
  }
}

TEST(Board, TileZeroOnAllBlueTurnsZeroOneAndFiveRed) {
  Board b = AllBlue();
  b.Flip(0);
  EXPECT_EQ(RedTiles(b), (std::set<int>{0, 1, 5}));
}

TEST(Board, ClickingATileTwiceRestoresTheBoard) {
  Board start = AllBlue();
  for (int i : {3, 7, 11, 19, 22}) start.Cells[static_cast<std::size_t>(i)] = kRed;
  for (int i = 0; i < kTileCount; ++i) {
    Board b = start;
    b.Flip(i);
    b.Flip(i);
    EXPECT_EQ(b.Cells, start.Cells) << "tile " << i;
  }
}

TEST(Board, ANumberThatIsNoTileFlipsNothing) {
  for (int i : {-1, kTileCount, 32767}) {
    Board b = AllBlue();
    EXPECT_TRUE(b.Flip(i).none()) << i;
    EXPECT_EQ(b.Cells, AllBlue().Cells) << i;
  }
}

TEST(Board, CompleteOnlyWhenNoTileIsRed) {
  Board b = AllBlue();
  EXPECT_TRUE(b.IsComplete());
  for (int i = 0; i < kTileCount; ++i) {
    Board one = b;
    one.Cells[static_cast<std::size_t>(i)] = kRed;
    EXPECT_FALSE(one.IsComplete()) << "red tile " << i;
  }
  b.Cells[25] = kRed;
  EXPECT_TRUE(b.IsComplete()) << "the unused entry does not count";
}

}  // namespace
}  // namespace zelmora
