// One connection to the display for the whole run.
#include "Keyboard.h"

#include <xcb/xcb.h>

#include "XKeys.h"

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

}  // namespace

bool PressKey(std::uint32_t symbol) {
  xcb_connection_t* x = Display();
  return x && forms::test::PressKeys(x, {symbol});
}

}  // namespace zelmora::atspi_test
