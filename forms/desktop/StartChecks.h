// What a start needs before Qt's GUI starts, so that a missing display or
// too few file descriptors is said in one line on stderr, not in Qt's fatal
// error with a core dump or a crash deep in a library.
#pragma once

namespace zelmora::forms {

// How many files the game may have open at once, at the least: Qt, GLib,
// fontconfig, the X or Wayland connection, D-Bus, the lock and its channel.
inline constexpr long kFewestFileDescriptors = 64;

// True when enough files may be open, raising this process's own limit
// within what the system allows; otherwise false, and stderr says so.
bool EnoughFileDescriptors();

// While it lives, Qt's messages are held back, and a fatal one (Qt found no
// platform whose display it could open) ends the start with exit status 1
// and one line on stderr naming DISPLAY and WAYLAND_DISPLAY, without a core.
// Qt finds out itself as it connects, so the start pays for no connection of
// its own. When it goes, the messages held back are given to the handler
// that was there before, in their order.
class DisplayWatch {
 public:
  DisplayWatch();
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;
};

}  // namespace zelmora::forms
