// Facts of the 5 x 5 flip rule that the solver and the verifier build on.
#include "Gf2Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <set>

namespace zelmora {
namespace {

// Checks the solver of the 5 x 5 board, where boards and press sets are both bit masks with bit t
// for tile t. A set bit in a board is a red tile, 0 is the solved board, and applying presses is
// an XOR of their flip patterns. The tests fix those patterns first, then the rank and the null
// space, and build on them for solvability, the number of solutions and the shortest one.
TileMask Mask(std::initializer_list<int> tiles) {
  TileMask m = 0;
  for (int t : tiles) m |= TileMask{1} << t;
  return m;
}

// On `board & n` this is the dot product over GF(2): false means the two are orthogonal.
bool Parity(TileMask bits) { return (std::popcount(bits) & 1) != 0; }

TEST(Gf2Solver, PressFollowsTheBoardRule) {
  EXPECT_EQ(Gf2Solver::Press(0), Mask({0, 1, 5}));
  EXPECT_EQ(Gf2Solver::Press(7), Mask({7, 8, 6, 2, 12}));
  EXPECT_EQ(Gf2Solver::Press(4), Mask({4, 3, 9}));
  EXPECT_EQ(Gf2Solver::Press(19), Mask({19, 18, 14, 24}));
  EXPECT_EQ(Gf2Solver::Press(24), Mask({24, 23, 19}));
  for (int t = 0; t < kTileCount; ++t) {
    // Tiles run along the columns, five in each: tile 7 is column 1, row 2. A press flips the tile
    // and up to four neighbours, one fewer for each border it touches, so corner 24 flips 5 - 2 =
    // 3 tiles.
    const int col = t / 5;
    const int row = t % 5;
    const int edges = (col == 0 || col == 4) + (row == 0 || row == 4);
    EXPECT_EQ(std::popcount(Gf2Solver::Press(t)), 5 - edges) << "tile " << t;
  }
}

TEST(Gf2Solver, RankIs23WithATwoDimensionalNullSpace) {
  const Gf2Solver solver;
  EXPECT_EQ(solver.Rank(), 23);
  ASSERT_EQ(solver.NullSpace().size(), 2u);
  const TileMask n1 = solver.NullSpace()[0];
  const TileMask n2 = solver.NullSpace()[1];
  // The XOR of the two is the third nonzero null vector. That it is not 0 proves the two differ
  // and are thus independent.
  for (TileMask n : {n1, n2, n1 ^ n2}) {
    EXPECT_NE(n, 0u);
    EXPECT_EQ(Gf2Solver::Apply(0, n), 0u) << "a null vector changes nothing";
  }
}

TEST(Gf2Solver, SolvableBoardHasExactlyFourSolutions) {
  const Gf2Solver solver;
  // A press undoes itself, so presses applied to the solved board make a board that the same
  // presses clear.
  const TileMask board = Gf2Solver::Apply(0, Mask({3, 7, 19, 20}));
  const auto solutions = solver.AllSolutions(board);
  ASSERT_TRUE(solutions.has_value());
  // The set drops repeats. Adding 0, n1, n2 or n1 ^ n2 to one solution gives the four.
  EXPECT_EQ(std::set<TileMask>(solutions->begin(), solutions->end()).size(), 4u);
  for (TileMask s : *solutions) EXPECT_EQ(Gf2Solver::Apply(board, s), 0u);
  EXPECT_EQ(solver.MinimumSolution(board), Mask({3, 7, 19, 20}));
}

TEST(Gf2Solver, UnsolvableBoardIsRejected) {
  const Gf2Solver solver;
  const TileMask cornerOnly = Mask({0});
  EXPECT_FALSE(solver.IsSolvable(cornerOnly));
  EXPECT_FALSE(solver.AllSolutions(cornerOnly).has_value());
  EXPECT_FALSE(solver.MinimumSolution(cornerOnly).has_value());
  EXPECT_FALSE(solver.MinimumClicks(cornerOnly).has_value());
}

TEST(Gf2Solver, SolvableExactlyWhenOrthogonalToTheNullSpace) {
  const Gf2Solver solver;
  const TileMask n1 = solver.NullSpace()[0];
  const TileMask n2 = solver.NullSpace()[1];
  int solvable = 0;
  for (int a = 0; a < kTileCount; ++a) {
    for (int b = a; b < kTileCount; ++b) {
      const TileMask board = Mask({a, b});  // one red tile when a == b
      const bool orthogonal = !Parity(board & n1) && !Parity(board & n2);
      EXPECT_EQ(solver.IsSolvable(board), orthogonal) << "tiles " << a << ", " << b;
      if (const auto s = solver.MinimumSolution(board)) {
        EXPECT_EQ(Gf2Solver::Apply(board, *s), 0u);
        ++solvable;
      }
    }
  }
  // Without this the test could pass with no solution ever applied.
  EXPECT_GT(solvable, 0);
}

TEST(Gf2Solver, KnownMinimums) {
  const Gf2Solver solver;
  EXPECT_EQ(solver.MinimumClicks(0), 0);
  EXPECT_EQ(solver.MinimumClicks(Gf2Solver::Press(12)), 1);
  EXPECT_EQ(solver.MinimumSolution(Gf2Solver::Press(12)), Mask({12}));
  EXPECT_EQ(solver.MinimumClicks(kAllTiles), 15) << "the all-red board";
}

// Null vectors have 12 or 16 tiles, so a press set of at most 6 tiles is
// already the shortest way to make its board.
TEST(Gf2Solver, ShortPressSetsAreTheirOwnMinimum) {
  const Gf2Solver solver;
  for (int a = 0; a < kTileCount; ++a) {
    for (int b = a + 1; b < kTileCount; ++b) {
      for (int c = b + 1; c < kTileCount; ++c) {
        const TileMask presses = Mask({a, b, c});
        // Two solutions differ by a null vector of at least 12 tiles, so any other solution has at
        // least 12 - 3 = 9 presses.
        ASSERT_EQ(solver.MinimumSolution(Gf2Solver::Apply(0, presses)), presses);
      }
    }
  }
}

TEST(Gf2Solver, TilesAreAscending) {
  EXPECT_EQ(Gf2Solver::Tiles(Mask({24, 0, 12})), (std::vector<int>{0, 12, 24}));
}

}  // namespace
}  // namespace zelmora
