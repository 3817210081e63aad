/*
 * Applies a move to the tile array in place and tests that array for a finished board.
 */
#include "Board.h"

namespace zelmora {

void Board::Flip(int i) {
  if (!IsTile(i)) return;
  const auto flip = [this](int t) {
    auto& cell = Cells[static_cast<std::size_t>(t)];
    cell = static_cast<std::int16_t>(~cell);
  };
  const int row = TileRow(i);
  const int column = TileColumn(i);
  flip(i);
  // Tiles 4 and 5 are consecutive numbers in different columns, so without the row checks a flip
  // would wrap round.
  if (row > 0) flip(i - 1);
  if (row < kBoardSide - 1) flip(i + 1);
  if (column > 0) flip(i - kBoardSide);
  if (column < kBoardSide - 1) flip(i + kBoardSide);
}

bool Board::IsComplete() const {
  for (int i = 0; i < kTileCount; ++i) {
    if (Cells[static_cast<std::size_t>(i)] == kRed) return false;
  }
  return true;
}

}  // namespace zelmora
