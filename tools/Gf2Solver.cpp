// Gaussian elimination of the press matrix, done once; each solve is then a
// handful of parity computations.
#include "Gf2Solver.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace zelmora {
namespace {

TileMask Bit(int tile) { return TileMask{1} << tile; }

bool Parity(TileMask bits) { return (std::popcount(bits) & 1) != 0; }

}  // namespace

TileMask Gf2Solver::Press(int tile) {
  if (tile < 0 || tile >= kTileCount) return 0;
  const int row = TileRow(tile);
  const int column = TileColumn(tile);
  TileMask flipped = Bit(tile);
  if (row > 0) flipped |= Bit(tile - 1);
  if (row < kBoardSide - 1) flipped |= Bit(tile + 1);
  if (column > 0) flipped |= Bit(tile - kBoardSide);
  if (column < kBoardSide - 1) flipped |= Bit(tile + kBoardSide);
  return flipped;
}

TileMask Gf2Solver::Apply(TileMask board, TileMask presses) {
  for (int tile = 0; tile < kTileCount; ++tile) {
    if ((presses & Bit(tile)) != 0) board ^= Press(tile);
  }
  return board;
}

Gf2Solver::Gf2Solver() {
  // Row i of A says which presses flip tile i; A is symmetric, so that is
  // Press(i) again.
  for (int i = 0; i < kTileCount; ++i) {
    rows_[static_cast<std::size_t>(i)] = {Press(i), Bit(i)};
  }
  pivotColumn_.fill(-1);
  int next = 0;  // first row not yet holding a pivot
  for (int column = 0; column < kTileCount && next < kTileCount; ++column) {
    auto pivot = std::find_if(rows_.begin() + next, rows_.end(),
                               [&](const Row& r) { return (r.coefficients & Bit(column)) != 0; });
    if (pivot == rows_.end()) continue;
    std::swap(*pivot, rows_[static_cast<std::size_t>(next)]);
    const Row& p = rows_[static_cast<std::size_t>(next)];
    // Clear the column above and below the pivot: reduced row echelon form.
    for (int r = 0; r < kTileCount; ++r) {
      Row& other = rows_[static_cast<std::size_t>(r)];
      if (r != next && (other.coefficients & Bit(column)) != 0) {
        other.coefficients ^= p.coefficients;
        other.combination ^= p.combination;
      }
    }
    pivotColumn_[static_cast<std::size_t>(next)] = column;
    ++next;
  }
  rank_ = next;

  // One null vector per free column f: press f, and every pivot tile whose
  // reduced row contains f.
  TileMask pivots = 0;
  for (int r = 0; r < rank_; ++r) pivots |= Bit(pivotColumn_[static_cast<std::size_t>(r)]);
  for (int f = 0; f < kTileCount; ++f) {
    if ((pivots & Bit(f)) != 0) continue;
    TileMask v = Bit(f);
    for (int r = 0; r < rank_; ++r) {
      if ((rows_[static_cast<std::size_t>(r)].coefficients & Bit(f)) != 0) {
        v |= Bit(pivotColumn_[static_cast<std::size_t>(r)]);
      }
    }
    nullSpace_.push_back(v);
  }
}

bool Gf2Solver::IsSolvable(TileMask board) const {
  // A zero row of the reduced matrix came from adding up the original rows of
  // `combination`; the same sum of board bits must be zero.
  for (int r = rank_; r < kTileCount; ++r) {
    if (Parity(rows_[static_cast<std::size_t>(r)].combination & board)) return false;
  }
  return true;
}

std::optional<std::vector<TileMask>> Gf2Solver::AllSolutions(TileMask board) const {
  board &= kAllTiles;
  if (!IsSolvable(board)) return std::nullopt;
  // The particular solution with every free press left out.
  TileMask particular = 0;
  for (int r = 0; r < rank_; ++r) {
    if (Parity(rows_[static_cast<std::size_t>(r)].combination & board)) {
      particular |= Bit(pivotColumn_[static_cast<std::size_t>(r)]);
    }
  }
  std::vector<TileMask> solutions{particular};
  for (TileMask n : nullSpace_) {
    const std::size_t count = solutions.size();
    for (std::size_t k = 0; k < count; ++k) solutions.push_back(solutions[k] ^ n);
  }
  return solutions;
}

std::optional<TileMask> Gf2Solver::MinimumSolution(TileMask board) const {
  const auto solutions = AllSolutions(board);
  if (!solutions) return std::nullopt;
  return *std::min_element(solutions->begin(), solutions->end(), [](TileMask a, TileMask b) {
    const int pa = std::popcount(a);
    const int pb = std::popcount(b);
    return pa != pb ? pa < pb : a < b;
  });
}

std::optional<int> Gf2Solver::MinimumClicks(TileMask board) const {
  const auto best = MinimumSolution(board);
  if (!best) return std::nullopt;
  return std::popcount(*best);
}

std::vector<int> Gf2Solver::Tiles(TileMask presses) {
  std::vector<int> tiles;
  for (int tile = 0; tile < kTileCount; ++tile) {
    if ((presses & Bit(tile)) != 0) tiles.push_back(tile);
  }
  return tiles;
}

}  // namespace zelmora
