// Shortest solutions of a 5 x 5 board, found by linear algebra over GF(2).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Board.h"

namespace zelmora {

// A board or a set of presses as 25 bits, bit i for tile i (numbered as the
// game numbers them, see Board.h). In a board a set bit is a red tile;
// in a press set it is a tile clicked once.
using TileMask = std::uint32_t;

inline constexpr TileMask kAllTiles = (TileMask{1} << kTileCount) - 1;

// Why the solver can promise the true minimum
//
// Clicking tile j flips a fixed set of tiles, Press(j): j and its orthogonal
// neighbours. Flipping is addition mod 2 (XOR), so clicks commute and a tile
// clicked twice cancels out: whatever sequence a player clicks, the board it
// leaves depends only on the set x of tiles clicked an odd number of times,
// and that set has at most as many tiles as the sequence has clicks. Clearing
// a board b (bit set = red) therefore means finding x with A x = b, where A is
// the 25 x 25 matrix over GF(2) whose column j is Press(j).
//
// A has rank 23 (the constructor computes it by Gaussian elimination), so its
// null space N has dimension 25 - 23 = 2: four press sets {0, n1, n2, n1 + n2}
// that leave every board unchanged. If x0 solves A x = b, the solutions are
// exactly the coset x0 + N: x0 + n solves it for each n in N, and two
// solutions differ by a vector of N. So a solvable board has exactly four
// solutions, and the smallest of the four (fewest set bits) is the true
// minimum number of clicks: any click sequence that clears b reduces to one of
// the four sets and is at least as long as it.
//
// A is symmetric (j flips i exactly when i flips j), so the column space of A
// is the orthogonal complement of the null space of A^T = A. A board is
// therefore solvable iff b . n1 = b . n2 = 0 (even overlap with both null
// vectors); the elimination finds this as the two rows that reduce to zero and
// whose right-hand side must vanish. Hence 2^23 of the 2^25 boards can be
// cleared. Going through all 2^25 press sets this way shows that no board
// needs more than 15 clicks; the all-red board is one that needs 15.
class Gf2Solver {
 public:
  Gf2Solver();

  // The tiles that clicking `tile` flips.
  static TileMask Press(int tile);
  // The board left after clicking each tile of `presses` once.
  static TileMask Apply(TileMask board, TileMask presses);

  int Rank() const { return rank_; }
  // A basis of the press sets that change nothing.
  const std::vector<TileMask>& NullSpace() const { return nullSpace_; }

  bool IsSolvable(TileMask board) const;
  // Every press set that clears `board` (2^(25 - rank) of them), in no
  // particular order; nothing when the board cannot be cleared.
  std::optional<std::vector<TileMask>> AllSolutions(TileMask board) const;
  // The solution with the fewest presses; of equally short ones, the one with
  // the lowest mask value, so the choice is deterministic.
  std::optional<TileMask> MinimumSolution(TileMask board) const;
  // The fewest clicks that clear `board`, or nothing.
  std::optional<int> MinimumClicks(TileMask board) const;

  // The tiles of a press set in ascending order.
  static std::vector<int> Tiles(TileMask presses);

 private:
  struct Row {
    TileMask coefficients = 0;  // reduced row of A
    TileMask combination = 0;   // which rows of the original A were added up
  };
  std::array<Row, kTileCount> rows_{};
  std::array<int, kTileCount> pivotColumn_{};  // -1 for a zero row
  int rank_ = 0;
  std::vector<TileMask> nullSpace_;
};

}  // namespace zelmora
