/*
 * Plays a move by complementing a tile and its neighbours in place, and takes the board as
 * complete once none of the 25 tiles is red.
 */
#include "Board.h"

namespace zelmora {

TileSet Board::Flip(int i) {
  TileSet flipped;
  if (!IsTile(i)) return flipped;
  const auto flip = [this, &flipped](int t) {
    auto& cell = Cells[static_cast<std::size_t>(t)];
    cell = static_cast<std::int16_t>(~cell);
    flipped.set(static_cast<std::size_t>(t));
  };
  const int row = TileRow(i);
  const int column = TileColumn(i);
  flip(i);
  if (row > 0) flip(i - 1);
  // Without this test tile 4, in row 4, would flip tile 5, the top of the next column.
  if (row < kBoardSide - 1) flip(i + 1);
  if (column > 0) flip(i - kBoardSide);
  if (column < kBoardSide - 1) flip(i + kBoardSide);
  return flipped;
}

bool Board::IsComplete() const {
  for (int i = 0; i < kTileCount; ++i) {
    if (Cells[static_cast<std::size_t>(i)] == kRed) return false;
  }
  return true;
}

}  // namespace zelmora
