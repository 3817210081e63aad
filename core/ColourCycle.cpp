/*
 * Steps a counter owned by the caller and derives the label's colour from it; nothing else is kept
 * between ticks.
 */
#include "ColourCycle.h"

#include <limits>

namespace zelmora {

std::int16_t NextTick(std::int16_t tickCount) {
  return tickCount == std::numeric_limits<std::int16_t>::max() ? std::int16_t{0}
                                                               : static_cast<std::int16_t>(tickCount + 1);
}

Rgb CycleColour(std::int16_t tickCount, std::span<const Rgb> palette) {
  const auto size = static_cast<long>(palette.size());
  // The second modulo brings negative counts into range: -1 with 19 colours gives -1, then 18. The
  // palette must not be empty, as its size is the divisor.
  const long phase = ((static_cast<long>(tickCount) % size) + size) % size;
  return palette[static_cast<std::size_t>(phase)];
}

void Tick(FormHost& host, ControlId label, std::int16_t& tickCount, std::span<const Rgb> palette) {
  // Advancing comes first, so a counter at 0 shows entry 1 on the next tick.
  tickCount = NextTick(tickCount);
  host.setTextColour(label, CycleColour(tickCount, palette));
}

}  // namespace zelmora
