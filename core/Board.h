// The 5 x 5 board: tile values, the flip rule and the completion test.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace zelmora {

inline constexpr std::int16_t kBlue = -1;
inline constexpr std::int16_t kRed = 0;
inline constexpr int kBoardSide = 5;
inline constexpr int kTileCount = kBoardSide * kBoardSide;

// Tiles are numbered down each column: tile 0 is the top-left corner, 4 the
// bottom-left, 20 the top-right. So i - 1 and i + 1 are the tiles above and
// below, i - 5 and i + 5 those to the left and right.
constexpr int TileRow(int i) { return i % kBoardSide; }
constexpr int TileColumn(int i) { return i / kBoardSide; }
constexpr int TileAt(int row, int column) { return column * kBoardSide + row; }
constexpr bool IsTile(int i) { return i >= 0 && i < kTileCount; }

// A set of tiles, by number.
using TileSet = std::bitset<kTileCount>;

class Board {
 public:
  // The 25 tiles and one spare entry that the rules never read or write.
  std::array<std::int16_t, 26> Cells{};

  std::int16_t& operator[](std::size_t i) { return Cells[i]; }
  std::int16_t operator[](std::size_t i) const { return Cells[i]; }

  // Flips tile i and each orthogonal neighbour that lies on the board, and
  // says which tiles it flipped (none when i is no tile). A flip is the
  // 16-bit complement, so blue and red swap.
  TileSet Flip(int i);
  bool IsComplete() const;
};

}  // namespace zelmora
