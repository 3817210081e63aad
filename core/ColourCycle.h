// The colour cycle of the title, the IQ-mode stage label and the IQ result.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "FormHost.h"

namespace zelmora {

inline constexpr std::array<Rgb, 19> TitlePalette = {
    0x80FFFF, 0xC0C0FF, 0x8080FF, 0x0000C0, 0x000080, 0x000040, 0x004040, 0x004000, 0x404000, 0x804040,
    0x800000, 0xC00000, 0xFF0000, 0xFF0000, 0xFFC0C0, 0xFFE0C0, 0xFFFFC0, 0xC0FFC0, 0xC0FFFF,
};

inline constexpr std::array<Rgb, 10> StagePalette = {
    0x80FFFF, 0x8080FF, 0x000080, 0x004040, 0x404000, 0x800000, 0xFF0000, 0xFFC0C0, 0xFFFFC0, 0xC0FFFF,
};

// The counter after one tick; it starts over at 0 instead of overflowing.
std::int16_t NextTick(std::int16_t tickCount);
// The colour a label shows at a given counter value.
Rgb CycleColour(std::int16_t tickCount, std::span<const Rgb> palette);

// One timer tick: advances the window's counter and recolours its label.
void Tick(FormHost& host, ControlId label, std::int16_t& tickCount, std::span<const Rgb> palette);

}  // namespace zelmora
