// The 5 x 5 board: tile values, the flip rule and the completion test.
#pragma once

#include <array>
#include <cstdint>

#include "FormHost.h"

namespace zelmora {

inline constexpr std::int16_t kBlue = -1;
inline constexpr std::int16_t kRed = 0;
inline constexpr int kTileCount = 25;

// Tiles are numbered down each column: column i / 5, row i % 5.
class Board {
 public:
  std::array<std::int16_t, 26> Cells{};

  // Flips tile i and its orthogonal neighbours, then repaints.
  void FlipCell(int i, FormHost& host);
  bool IsComplete() const;
  // Gives tile button and overlay image of every blue or red tile its picture;
  // any other value (only a malformed stage file has one) is left as it is.
  void Repaint(FormHost& host) const;
};

}  // namespace zelmora
