// The requests go out on Qt's own connection, since the window's surface is
// an object of that connection, but through a registry and an event queue of
// the game's own: Qt's queue is neither read nor disturbed, and the answers
// are waited for with a deadline, so a compositor that does not answer costs
// the request, never the game.
#include "desktop/WaylandActivation.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include "desktop/WaylandLibrary.h"
#include "xdg-activation-v1-client-protocol.h"

namespace zelmora::forms {
namespace {

using Clock = std::chrono::steady_clock;

// A compositor answers within a round trip; this is only the bound.
constexpr auto kAnswerTime = std::chrono::seconds(2);

// The compositor's side of one request: the protocol's global, bound on a
// registry of its own, and whatever the compositor has answered so far.
class Session {
 public:
  Session(const WaylandLibrary& wl, wl_display* display)
      : wl_(wl),
        display_(display),
        queue_(wl.displayCreateQueue(display)),
        wrapper_(static_cast<wl_proxy*>(wl.proxyCreateWrapper(display))) {
    wl_.proxySetQueue(wrapper_, queue_);
    registry_ = WaylandRequest(wl_, wrapper_, WL_DISPLAY_GET_REGISTRY, &wl_registry_interface, {{.o = nullptr}});
    WaylandListen(wl_, registry_, kRegistryListener, this);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (sync_) wl_.proxyDestroy(sync_);
    if (request_) WaylandRequest(wl_, request_, XDG_ACTIVATION_TOKEN_V1_DESTROY, nullptr, {}, 0, WL_MARSHAL_FLAG_DESTROY);
    if (activation_) WaylandRequest(wl_, activation_, XDG_ACTIVATION_V1_DESTROY, nullptr, {}, 0, WL_MARSHAL_FLAG_DESTROY);
    wl_.proxyDestroy(registry_);
    wl_.proxyWrapperDestroy(wrapper_);
    wl_.displayFlush(display_);
    wl_.eventQueueDestroy(queue_);
  }

  // The compositor's globals, as far as they matter here; false when it did
  // not list them in time.
  bool readGlobals(Clock::time_point deadline) {
    sync_ = WaylandRequest(wl_, wrapper_, WL_DISPLAY_SYNC, &wl_callback_interface, {{.o = nullptr}});
    WaylandListen(wl_, sync_, kSyncListener, this);
    return dispatchUntil(deadline, [this] { return sync_ == nullptr; });
  }

  bool offered() const { return activation_ != nullptr; }

  // A token for `surface` with no input event behind it; empty when the
  // compositor gave none in time.
  std::string requestToken(wl_surface* surface, const QByteArray& appId, Clock::time_point deadline) {
    request_ = WaylandRequest(wl_, activation_, XDG_ACTIVATION_V1_GET_ACTIVATION_TOKEN,
                              &xdg_activation_token_v1_interface, {{.o = nullptr}});
    WaylandListen(wl_, request_, kTokenListener, this);
    WaylandRequest(wl_, request_, XDG_ACTIVATION_TOKEN_V1_SET_SURFACE, nullptr,
                   {{.o = reinterpret_cast<wl_object*>(surface)}});
    if (!appId.isEmpty()) {
      WaylandRequest(wl_, request_, XDG_ACTIVATION_TOKEN_V1_SET_APP_ID, nullptr, {{.s = appId.constData()}});
    }
    WaylandRequest(wl_, request_, XDG_ACTIVATION_TOKEN_V1_COMMIT, nullptr, {});
    if (!dispatchUntil(deadline, [this] { return granted_; })) return {};
    return token_;
  }

  void activate(const std::string& token, wl_surface* surface) {
    WaylandRequest(wl_, activation_, XDG_ACTIVATION_V1_ACTIVATE, nullptr,
                   {{.s = token.c_str()}, {.o = reinterpret_cast<wl_object*>(surface)}});
    wl_.displayFlush(display_);
  }

 private:
  // Reads the compositor's messages and dispatches those of this queue until
  // `done` holds; false at the deadline or when the connection fails. Qt's
  // event thread reads the same connection, which libwayland allows to
  // every reader that announces itself with prepare_read.
  template <class Done>
  bool dispatchUntil(Clock::time_point deadline, Done done) {
    while (!done()) {
      if (wl_.displayPrepareReadQueue(display_, queue_) != 0) {
        if (wl_.displayDispatchQueuePending(display_, queue_) < 0) return false;
        continue;
      }
      wl_.displayFlush(display_);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd readable{wl_.displayGetFd(display_), POLLIN, 0};
      const int ready = left > 0 ? poll(&readable, 1, static_cast<int>(left)) : 0;
      if (ready <= 0) {
        wl_.displayCancelRead(display_);
        if (ready < 0 && errno == EINTR) continue;
        return false;
      }
      if (wl_.displayReadEvents(display_) < 0) return false;
      if (wl_.displayDispatchQueuePending(display_, queue_) < 0) return false;
    }
    return true;
  }

  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<Session*>(data);
    if (!self->activation_ && std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
      self->activation_ = WaylandRequest(self->wl_, registry, WL_REGISTRY_BIND, &xdg_activation_v1_interface,
                                         {{.u = name}, {.s = xdg_activation_v1_interface.name}, {.u = 1}, {.o = nullptr}},
                                         1);
    }
  }
  static void globalRemoved(void*, wl_registry*, uint32_t) {}
  static void synced(void* data, wl_callback* callback, uint32_t) {
    auto* self = static_cast<Session*>(data);
    self->wl_.proxyDestroy(reinterpret_cast<wl_proxy*>(callback));
    self->sync_ = nullptr;
  }
  static void tokenDone(void* data, xdg_activation_token_v1*, const char* token) {
    auto* self = static_cast<Session*>(data);
    self->token_ = token;
    self->granted_ = true;
  }

  static constexpr wl_registry_listener kRegistryListener{&Session::global, &Session::globalRemoved};
  static constexpr wl_callback_listener kSyncListener{&Session::synced};
  static constexpr xdg_activation_token_v1_listener kTokenListener{&Session::tokenDone};

  const WaylandLibrary& wl_;
  wl_display* display_;
  wl_event_queue* queue_;
  wl_proxy* wrapper_;
  wl_proxy* registry_ = nullptr;
  wl_proxy* sync_ = nullptr;
  wl_proxy* activation_ = nullptr;
  wl_proxy* request_ = nullptr;
  std::string token_;
  bool granted_ = false;
};

}  // namespace

bool AskForAttentionOnWayland(QWindow& window, const QString& appId) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!native || !window.handle()) return false;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
  const WaylandLibrary* wl = display && surface ? OpenWaylandLibrary() : nullptr;
  if (!wl) return false;

  const Clock::time_point deadline = Clock::now() + kAnswerTime;
  Session session(*wl, display);
  if (!session.readGlobals(deadline) || !session.offered()) return false;
  // A compositor that grants no token in time is not asked any further.
  const std::string token = session.requestToken(surface, appId.toUtf8(), deadline);
  if (!token.empty()) session.activate(token, surface);
  return true;
}

void BringForwardOnWayland(QWidget& window, const QString& activationToken) {
  window.raise();
  if (activationToken.isEmpty()) {
    QWindow* handle = window.windowHandle();
    if (handle && AskForAttentionOnWayland(*handle, QGuiApplication::desktopFileName())) return;
  } else {
    // Qt's Wayland platform hands the compositor the token it finds here
    // when the window asks to be active.
    qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
  }
  window.activateWindow();
}

}  // namespace zelmora::forms
