// What a start needs before Qt's GUI starts, looked at first so that a
// missing display or too few file descriptors is said in one line on stderr,
// not in Qt's fatal error with a core dump or a crash deep in a library.
#pragma once

namespace zelmora::forms {

// How many files the game may have open at once, at the least: Qt, GLib,
// fontconfig, the X or Wayland connection, D-Bus, the lock and its channel.
inline constexpr long kFewestFileDescriptors = 64;

// True when enough files may be open, raising this process's own limit
// within what the system allows; otherwise false, and stderr says so.
bool EnoughFileDescriptors();

// True when the platform Qt is about to start on can reach its display (an
// X server through DISPLAY, a compositor through WAYLAND_DISPLAY), or is a
// platform without one; otherwise false, and stderr names both variables.
bool DisplayReachable();

}  // namespace zelmora::forms
