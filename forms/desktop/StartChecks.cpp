// Each check costs one connection made and closed again, before Qt makes its
// own.
#include "desktop/StartChecks.h"

#include <sys/resource.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace zelmora::forms {
namespace {

bool XServerAnswers() {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

bool CompositorAnswers() {
  // A compositor that handed over a connection of its own: taking it here
  // would leave Qt none.
  if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return true;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  wl_display_disconnect(display);
  return true;
}

QByteArray Described(const char* name) {
  const QByteArray value = qgetenv(name);
  return QByteArray(name) + (value.isEmpty() ? QByteArrayLiteral(" is not set") : " is \"" + value + '"');
}

}  // namespace

bool EnoughFileDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
  const auto fewest = static_cast<rlim_t>(kFewestFileDescriptors);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < fewest) {
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= fewest) {
      limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? fewest : std::min<rlim_t>(limit.rlim_max, 1024);
      if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) return true;
    }
    std::fprintf(stderr, "zelmora: only %llu files may be open at once (ulimit -n); the game needs at least %ld\n",
                 static_cast<unsigned long long>(limit.rlim_cur), kFewestFileDescriptors);
    return false;
  }
  return true;
}

bool DisplayReachable() {
  // The platforms Qt tries, in its order: the player's (or the platform
  // choice's) list, else Wayland first where a compositor is named.
  QList<QByteArray> platforms = qgetenv("QT_QPA_PLATFORM").split(';');
  platforms.removeAll(QByteArray());
  if (platforms.isEmpty()) {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland") {
      platforms << QByteArrayLiteral("wayland");
    }
    platforms << QByteArrayLiteral("xcb");
  }
  for (const QByteArray& entry : platforms) {
    // A platform's options follow its name after a colon.
    const qsizetype colon = entry.indexOf(':');
    const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
    if (name == "xcb") {
      if (XServerAnswers()) return true;
    } else if (name.startsWith("wayland")) {
      if (CompositorAnswers()) return true;
    } else {
      // offscreen, vnc, eglfs and the like: no display of this kind to look for.
      return true;
    }
  }
  std::fprintf(stderr,
               "zelmora: cannot open a display (%s, %s); start the game on an X11 or Wayland desktop, or name "
               "its display in DISPLAY or WAYLAND_DISPLAY\n",
               Described("DISPLAY").constData(), Described("WAYLAND_DISPLAY").constData());
  return false;
}

}  // namespace zelmora::forms
