// The game's counters and the numbers it shows: 16-bit, saturating, written
// in decimal.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace zelmora {

// Counters are 16-bit; they stop at their limits instead of wrapping.
constexpr std::int16_t Sat16(long value) {
  if (value > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  if (value < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(value);
}

std::u16string Decimal(long value);

// Int(minCount x clearFactor), worked out in 32-bit floating point: the most
// clicks a clear in game mode may take.
float ClickLimit(std::int16_t minCount, float clearFactor);

}  // namespace zelmora
