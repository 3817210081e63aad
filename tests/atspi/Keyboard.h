// The player's keyboard: keys sent through the X server's test extension
// reach whichever window has the focus, as typed keys do.
#pragma once

#include <cstdint>
#include <vector>

namespace zelmora::atspi_test {

inline constexpr std::uint32_t kTab = 0xFF09;

// Presses and releases the key with X key symbol `symbol` on $DISPLAY;
// false if there is no display or the keyboard map lacks the key.
bool PressKey(std::uint32_t symbol);
// Presses the keys of `chord` in order and releases them the other way round.
bool PressChord(const std::vector<std::uint32_t>& chord);
// Presses (down) or releases a key alone, as a player holds a modifier.
bool HoldKey(std::uint32_t symbol, bool down);

}  // namespace zelmora::atspi_test
