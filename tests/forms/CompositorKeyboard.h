// The keyboard of a Wayland compositor's own, which a test types on as a
// player does: kwin's fake input or mutter's remote desktop, through the
// desktops' harness, which names its typing command in ZELMORA_KEYBOARD.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QProcess;

namespace zelmora::forms::test {

// A key by its X key symbol, as the harness's keyboard takes it.
struct Key {
  std::uint32_t symbol;
};
inline constexpr Key kF1{0xFFBE}, kF2{0xFFBF}, kF4{0xFFC1}, kReturn{0xFF0D}, kEscape{0xFF1B}, kAlt{0xFFE9},
    kShift{0xFFE1}, kLetterA{'a'}, kLetterH{'h'}, kLetterZ{'z'};

// A keyboard of the compositor's own, as a player's is: a key pressed on it
// goes where the compositor sends it, to whichever window it has given the
// keyboard focus, and nowhere if that window is gone. A key held stays held
// until it is released.
class CompositorKeyboard {
 public:
  explicit CompositorKeyboard(std::unique_ptr<QProcess> typist);
  ~CompositorKeyboard();
  CompositorKeyboard(const CompositorKeyboard&) = delete;
  CompositorKeyboard& operator=(const CompositorKeyboard&) = delete;

  // Returns once the compositor has the key.
  void key(const Key& key, bool down);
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

 private:
  std::unique_ptr<QProcess> typist_;
};

// The keyboard of the compositor the game runs on, if the harness names one.
std::unique_ptr<CompositorKeyboard> OpenCompositorKeyboard();

}  // namespace zelmora::forms::test
