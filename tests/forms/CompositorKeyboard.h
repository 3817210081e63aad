// The keyboard of a Wayland compositor's own, which a test types on as a
// player does: kwin's fake input or mutter's remote desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <linux/input-event-codes.h>

namespace zelmora::forms::test {

// A key as each compositor's keyboard names it: mutter's remote desktop by
// its X key symbol, kwin's fake input by its Linux key code.
struct Key {
  std::uint32_t symbol;
  std::uint32_t code;
};
inline constexpr Key kF1{0xFFBE, KEY_F1}, kF2{0xFFBF, KEY_F2}, kF4{0xFFC1, KEY_F4}, kReturn{0xFF0D, KEY_ENTER},
    kEscape{0xFF1B, KEY_ESC}, kAlt{0xFFE9, KEY_LEFTALT}, kShift{0xFFE1, KEY_LEFTSHIFT}, kLetterA{'a', KEY_A},
    kLetterH{'h', KEY_H}, kLetterZ{'z', KEY_Z};

// A keyboard of the compositor's own, as a player's is: a key pressed on it
// goes where the compositor sends it, to whichever window it has given the
// keyboard focus, and nowhere if that window is gone.
class CompositorKeyboard {
 public:
  virtual ~CompositorKeyboard() = default;
  virtual void key(const Key& key, bool down) = 0;
  // Presses the keys of a chord in turn and releases them the other way round.
  void press(const std::vector<Key>& chord) {
    hold(chord);
    release(chord);
  }
  void hold(const std::vector<Key>& chord) {
    for (const Key& k : chord) key(k, true);
  }
  void release(const std::vector<Key>& chord) {
    for (auto k = chord.rbegin(); k != chord.rend(); ++k) key(*k, false);
  }
};

// The keyboard of the compositor the game runs on, if it offers one.
std::unique_ptr<CompositorKeyboard> OpenCompositorKeyboard();

}  // namespace zelmora::forms::test
