// Keys typed through the X server's test extension: they reach whichever
// window the window manager has given the focus, as the player's keyboard's
// do.
#pragma once

#include <vector>

#include <xcb/xcb.h>

namespace zelmora::forms::test {

// The key code the display's keyboard map gives a key symbol; 0 if none.
xcb_keycode_t KeyCode(xcb_connection_t* x, xcb_keysym_t symbol);

// Presses the keys of `chord` in order and releases them the other way
// round; false, sending nothing, if the keyboard map lacks one of them.
bool PressKeys(xcb_connection_t* x, const std::vector<xcb_keysym_t>& chord);

}  // namespace zelmora::forms::test
