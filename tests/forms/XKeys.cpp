/*
 * Looks up a chord's key codes in the server's keyboard map, fetched anew for each key, and only
 * then sends the presses and releases as fake input.
 */
#include "XKeys.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <xcb/xtest.h>

namespace zelmora::forms::test {

xcb_keycode_t KeyCode(xcb_connection_t* x, xcb_keysym_t symbol) {
  const xcb_setup_t* setup = xcb_get_setup(x);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
      xcb_get_keyboard_mapping_reply(
          x, xcb_get_keyboard_mapping(x, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr),
      &std::free);
  // A zero width would divide by zero in the loop below.
  if (!map || map->keysyms_per_keycode == 0) return 0;
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
  const int total = xcb_get_keyboard_mapping_keysyms_length(map.get());
  for (int i = 0; i < total; ++i) {
    // Each code owns keysyms_per_keycode symbols in a row: with first 8 and 7 per code, index 16
    // gives 8 + 2 = 10. The column is dropped, so a shifted symbol needs Shift in the chord.
    if (symbols[i] == symbol) return static_cast<xcb_keycode_t>(first + i / map->keysyms_per_keycode);
  }
  return 0;
}

bool PressKeys(xcb_connection_t* x, const std::vector<xcb_keysym_t>& chord) {
  std::vector<xcb_keycode_t> codes;
  for (xcb_keysym_t symbol : chord) {
    const xcb_keycode_t code = KeyCode(x, symbol);
    if (code == 0) return false;
    codes.push_back(code);
  }
  for (xcb_keycode_t code : codes) {
    xcb_test_fake_input(x, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  }
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    xcb_test_fake_input(x, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  }
  // Requests may wait in xcb's buffer until flushed.
  xcb_flush(x);
  return true;
}

}  // namespace zelmora::forms::test
