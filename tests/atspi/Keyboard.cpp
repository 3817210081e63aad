// One connection to the display for the whole run.
#include "Keyboard.h"

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace zelmora::atspi_test {
namespace {

xcb_connection_t* Display() {
  static xcb_connection_t* connection = [] {
    xcb_connection_t* opened = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(opened)) {
      xcb_disconnect(opened);
      return static_cast<xcb_connection_t*>(nullptr);
    }
    return opened;
  }();
  return connection;
}

xcb_keycode_t KeyCode(xcb_connection_t* x, xcb_keysym_t symbol) {
  const xcb_setup_t* setup = xcb_get_setup(x);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
      xcb_get_keyboard_mapping_reply(
          x, xcb_get_keyboard_mapping(x, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr),
      &std::free);
  if (!map || map->keysyms_per_keycode == 0) return 0;
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
  const int total = xcb_get_keyboard_mapping_keysyms_length(map.get());
  for (int i = 0; i < total; ++i) {
    if (symbols[i] == symbol) return static_cast<xcb_keycode_t>(first + i / map->keysyms_per_keycode);
  }
  return 0;
}

}  // namespace

bool PressKey(std::uint32_t symbol) {
  xcb_connection_t* x = Display();
  if (!x) return false;
  const xcb_keycode_t code = KeyCode(x, symbol);
  if (code == 0) return false;
  xcb_test_fake_input(x, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  xcb_test_fake_input(x, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  xcb_flush(x);
  return true;
}

}  // namespace zelmora::atspi_test
