// One look at the compositor's globals: a round trip of its registry, on a
// connection of its own before Qt starts where the game may yet go through
// the X server, else on Qt's own connection. A compositor may set up each new
// client at some cost: kwin reads the client's whole executable twice before
// it answers the first request, some 5 ms for the game.
#include "desktop/PlatformChoice.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QtGlobal>
#include <qpa/qplatformnativeinterface.h>

#include "desktop/WaylandLibrary.h"

namespace zelmora::forms {
namespace {

// Measured on GNOME 48 (mutter 48, which offers xdg_wm_dialog_v1 and no
// decoration protocol) with Qt 6.8, at scales 1, 2 and 1.5: on Wayland
// itself Qt's own title bars cut "ステージ情報" short (its plain bar) or show
// no buttons at all (its GNOME-like bar, which asks a desktop portal for
// them), offer maximising the fixed dialogs, and at scales 1 and 2 the game
// window's layout comes out cut off at the bottom or drawn too large; through
// XWayland mutter frames every window with its whole title, close and
// minimise, at every scale, and the game centres it. Mutter does
// centre a modal dialog that Qt 6.8 tells it of over its window on Wayland
// too, but that is all xdg_wm_dialog_v1 brings: only a compositor that frames
// the windows itself keeps the game on Wayland, whatever Qt's version.
struct Offers {
  bool decorations = false;
};

void Global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  auto* offers = static_cast<Offers*>(data);
  if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) offers->decorations = true;
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kListener = {Global, GlobalRemoved};

// Whether the compositor has been asked already.
bool asked = false;

// The globals seen through `connection`, on a queue of their own so that
// nothing else waiting on that connection is dispatched meanwhile.
bool FramesThrough(const WaylandLibrary& wl, wl_display* connection) {
  Offers offers;
  wl_event_queue* queue = wl.displayCreateQueue(connection);
  auto* wrapper = static_cast<wl_proxy*>(wl.proxyCreateWrapper(connection));
  wl.proxySetQueue(wrapper, queue);
  wl_proxy* registry = WaylandRequest(wl, wrapper, WL_DISPLAY_GET_REGISTRY, &wl_registry_interface, {{.o = nullptr}});
  WaylandListen(wl, registry, kListener, &offers);
  const bool answered = wl.displayRoundtripQueue(connection, queue) >= 0;
  wl.proxyDestroy(registry);
  wl.proxyWrapperDestroy(wrapper);
  wl.eventQueueDestroy(queue);
  return answered && offers.decorations;
}

// Tells Qt it draws no title bars, unless the player said how Qt hands its
// pictures over or whether it draws title bars.
void DrawNoTitleBars() {
  if (!qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION") &&
      !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")) {
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
  }
}

}  // namespace

bool CompositorFramesWindows(const char* display) {
  const WaylandLibrary* wl = OpenWaylandLibrary();
  if (!wl) return false;
  wl_display* connection = wl->displayConnect(display);
  if (!connection) return false;
  const bool frames = FramesThrough(*wl, connection);
  wl->displayDisconnect(connection);
  return frames;
}

namespace {

// True when QT_QPA_PLATFORM, a list Qt tries in turn, names the Wayland
// platform that draws in shared memory; nothing named is Qt's own choice,
// which is that platform wherever a compositor is named.
bool NamesPlainWayland(const QByteArray& platforms) {
  if (platforms.isEmpty()) return true;
  for (const QByteArray& platform : platforms.split(';')) {
    if (platform.trimmed() == "wayland") return true;
  }
  return false;
}

}  // namespace

void ChoosePlatform() {
  // Qt itself runs on Wayland only where a compositor is named.
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland") return;
  const QByteArray named = qgetenv("QT_QPA_PLATFORM");
  if (!NamesPlainWayland(named)) return;
  // Without an X server there is nothing to choose: Qt's own connection
  // answers the rest once it is made.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
  asked = true;
  const bool frames = CompositorFramesWindows();
  if (named.isEmpty() && !frames) {
    // Should the X server not answer after all, Qt falls back to Wayland,
    // with title bars of its own.
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    return;
  }
  if (frames) DrawNoTitleBars();
}

void ChooseTitleBars() {
  if (asked || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  asked = true;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* connection = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
  const WaylandLibrary* wl = connection ? OpenWaylandLibrary() : nullptr;
  if (wl && FramesThrough(*wl, connection)) DrawNoTitleBars();
}

}  // namespace zelmora::forms
