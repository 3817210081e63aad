// One connection to the display for the whole run.
#include "Keyboard.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "XKeys.h"

namespace zelmora::atspi_test {
namespace {

// Connects on first use and keeps the outcome, so a failed attempt is not repeated. xcb_connect
// returns an object even on failure, which must still be disconnected.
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

}  // namespace

bool PressKey(std::uint32_t symbol) {
  xcb_connection_t* x = Display();
  return x && forms::test::PressKeys(x, {symbol});
}

bool PressChord(const std::vector<std::uint32_t>& chord) {
  xcb_connection_t* x = Display();
  return x && forms::test::PressKeys(x, std::vector<xcb_keysym_t>(chord.begin(), chord.end()));
}

bool HoldKey(std::uint32_t symbol, bool down) {
  xcb_connection_t* x = Display();
  const xcb_keycode_t code = x ? forms::test::KeyCode(x, symbol) : 0;
  // Zero covers both a missing connection and a symbol that has no key.
  if (code == 0) return false;
  // A press stays in force until a second call with `down` false, so callers must pair them. The
  // flush sends the buffered request at once.
  xcb_test_fake_input(x, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  xcb_flush(x);
  return true;
}

}  // namespace zelmora::atspi_test
