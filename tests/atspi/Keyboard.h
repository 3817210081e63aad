// The player's keyboard: keys sent through the X server's test extension
// reach whichever window has the focus, as typed keys do.
#pragma once

#include <cstdint>

namespace zelmora::atspi_test {

inline constexpr std::uint32_t kTab = 0xFF09;

// Presses and releases the key with X key symbol `symbol` on $DISPLAY;
// false if there is no display or the keyboard map lacks the key.
bool PressKey(std::uint32_t symbol);

}  // namespace zelmora::atspi_test
