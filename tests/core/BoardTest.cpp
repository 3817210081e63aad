// The flip rule and the completion test of the board.
#include <gtest/gtest.h>

#include <set>

#include "Board.h"
#include "FakeHost.h"

namespace zelmora {
namespace {

using testing::FakeHost;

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

// Every tile flips itself and exactly its orthogonal neighbours on the grid,
// worked out here from rows and columns rather than from the rule's table.
TEST(Board, EachTileFlipsItselfAndItsOrthogonalNeighbours) {
  for (int i = 0; i < kTileCount; ++i) {
    FakeHost host;
    Board b = AllBlue();
    b.FlipCell(i, host);
    const int col = i / 5;
    const int row = i % 5;
    std::set<int> expected{i};
    if (row > 0) expected.insert(i - 1);
    if (row < 4) expected.insert(i + 1);
    if (col > 0) expected.insert(i - 5);
    if (col < 4) expected.insert(i + 5);
    EXPECT_EQ(RedTiles(b), expected) << "tile " << i;
    const bool corner = (row == 0 || row == 4) && (col == 0 || col == 4);
    const bool edge = !corner && (row == 0 || row == 4 || col == 0 || col == 4);
    EXPECT_EQ(expected.size(), corner ? 3u : edge ? 4u : 5u) << "tile " << i;
    EXPECT_EQ(b.Cells[25], kBlue) << "the unused entry is never flipped";
  }
}

TEST(Board, TileZeroOnAllBlueTurnsZeroOneAndFiveRed) {
  FakeHost host;
  Board b = AllBlue();
  b.FlipCell(0, host);
  EXPECT_EQ(RedTiles(b), (std::set<int>{0, 1, 5}));
}

TEST(Board, ClickingATileTwiceRestoresTheBoard) {
  Board start = AllBlue();
  for (int i : {3, 7, 11, 19, 22}) start.Cells[static_cast<std::size_t>(i)] = kRed;
  for (int i = 0; i < kTileCount; ++i) {
    FakeHost host;
    Board b = start;
    b.FlipCell(i, host);
    b.FlipCell(i, host);
    EXPECT_EQ(b.Cells, start.Cells) << "tile " << i;
  }
}

TEST(Board, FlipRepaintsEveryTileButtonAndOverlay) {
  FakeHost host;
  host.open.insert(Window::MainForm);
  Board b = AllBlue();
  b.FlipCell(12, host);
  for (int i = 0; i < kTileCount; ++i) {
    const auto index = static_cast<std::int16_t>(i);
    const Picture expected = RedTiles(b).count(i) ? Picture::Red : Picture::Blue;
    EXPECT_EQ(host.state({Window::MainForm, Control::Command1, index}).picture, expected) << i;
    EXPECT_EQ(host.state({Window::MainForm, Control::Image1, index}).picture, expected) << i;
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

TEST(Board, OddTileValueIsNeitherRedNorRepainted) {
  FakeHost host;
  host.open.insert(Window::MainForm);
  Board b = AllBlue();
  b.Cells[7] = 5;
  EXPECT_TRUE(b.IsComplete());
  b.Repaint(host);
  EXPECT_FALSE(host.state({Window::MainForm, Control::Command1, 7}).picture.has_value());
  EXPECT_FALSE(host.state({Window::MainForm, Control::Image1, 7}).picture.has_value());
  EXPECT_EQ(host.state({Window::MainForm, Control::Command1, 6}).picture, Picture::Blue);
}

}  // namespace
}  // namespace zelmora
