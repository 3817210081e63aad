#include "Board.h"

#include <initializer_list>

namespace zelmora {
namespace {

void Flip(std::array<std::int16_t, 26>& cells, int i) {
  auto& cell = cells[static_cast<std::size_t>(i)];
  cell = static_cast<std::int16_t>(~cell);
}

}  // namespace

void Board::FlipCell(int i, FormHost& host) {
  if (i < 0 || i >= kTileCount) return;
  Flip(Cells, i);
  // The neighbours of each position, in the order the board rule lists them.
  std::array<int, 4> n{};
  int count = 0;
  const auto also = [&](std::initializer_list<int> tiles) {
    for (int t : tiles) n[static_cast<std::size_t>(count++)] = t;
  };
  if (i == 0) {
    also({1, 5});
  } else if (i >= 1 && i <= 3) {
    also({i - 1, i + 1, i + 5});
  } else if (i == 4) {
    also({3, 9});
  } else if (i == 5 || i == 10 || i == 15) {
    also({i - 5, i + 5, i + 1});
  } else if (i == 9 || i == 14 || i == 19) {
    also({i - 1, i - 5, i + 5});
  } else if (i < 20) {
    also({i + 1, i - 1, i - 5, i + 5});
  } else if (i == 20) {
    also({15, 21});
  } else if (i <= 23) {
    also({i + 1, i - 1, i - 5});
  } else {
    also({23, 19});
  }
  for (int k = 0; k < count; ++k) Flip(Cells, n[static_cast<std::size_t>(k)]);
  Repaint(host);
}

bool Board::IsComplete() const {
  for (int i = 0; i < kTileCount; ++i) {
    if (Cells[static_cast<std::size_t>(i)] == kRed) return false;
  }
  return true;
}

void Board::Repaint(FormHost& host) const {
  for (int i = 0; i < kTileCount; ++i) {
    const auto value = Cells[static_cast<std::size_t>(i)];
    if (value != kBlue && value != kRed) continue;
    const Picture picture = value == kBlue ? Picture::Blue : Picture::Red;
    const auto index = static_cast<std::int16_t>(i);
    host.setPicture({Window::MainForm, Control::Command1, index}, picture);
    host.setPicture({Window::MainForm, Control::Image1, index}, picture);
  }
}

}  // namespace zelmora
