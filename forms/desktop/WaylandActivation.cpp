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
  explicit Session(wl_display* display)
      : display_(display),
        queue_(wl_display_create_queue(display)),
        wrapper_(static_cast<wl_display*>(wl_proxy_create_wrapper(display))) {
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
    registry_ = wl_display_get_registry(wrapper_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (sync_) wl_callback_destroy(sync_);
    if (request_) xdg_activation_token_v1_destroy(request_);
    if (activation_) xdg_activation_v1_destroy(activation_);
    wl_registry_destroy(registry_);
    wl_proxy_wrapper_destroy(wrapper_);
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
  }

  // The compositor's globals, as far as they matter here; false when it did
  // not list them in time.
  bool readGlobals(Clock::time_point deadline) {
    sync_ = wl_display_sync(wrapper_);
    wl_callback_add_listener(sync_, &kSyncListener, this);
    return dispatchUntil(deadline, [this] { return sync_ == nullptr; });
  }

  xdg_activation_v1* activation() const { return activation_; }

  // A token for `surface` with no input event behind it; empty when the
  // compositor gave none in time.
  std::string requestToken(wl_surface* surface, const QByteArray& appId, Clock::time_point deadline) {
    request_ = xdg_activation_v1_get_activation_token(activation_);
    xdg_activation_token_v1_add_listener(request_, &kTokenListener, this);
    xdg_activation_token_v1_set_surface(request_, surface);
    if (!appId.isEmpty()) xdg_activation_token_v1_set_app_id(request_, appId.constData());
    xdg_activation_token_v1_commit(request_);
    if (!dispatchUntil(deadline, [this] { return granted_; })) return {};
    return token_;
  }

  void activate(const std::string& token, wl_surface* surface) {
    xdg_activation_v1_activate(activation_, token.c_str(), surface);
    wl_display_flush(display_);
  }

 private:
  // Reads the compositor's messages and dispatches those of this queue until
  // `done` holds; false at the deadline or when the connection fails. Qt's
  // event thread reads the same connection, which libwayland allows to
  // every reader that announces itself with prepare_read.
  template <class Done>
  bool dispatchUntil(Clock::time_point deadline, Done done) {
    while (!done()) {
      if (wl_display_prepare_read_queue(display_, queue_) != 0) {
        if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return false;
        continue;
      }
      wl_display_flush(display_);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
      const int ready = left > 0 ? poll(&readable, 1, static_cast<int>(left)) : 0;
      if (ready <= 0) {
        wl_display_cancel_read(display_);
        if (ready < 0 && errno == EINTR) continue;
        return false;
      }
      if (wl_display_read_events(display_) < 0) return false;
      if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return false;
    }
    return true;
  }

  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* self = static_cast<Session*>(data);
    if (!self->activation_ && std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
      self->activation_ =
          static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
  }
  static void globalRemoved(void*, wl_registry*, uint32_t) {}
  static void synced(void* data, wl_callback* callback, uint32_t) {
    auto* self = static_cast<Session*>(data);
    wl_callback_destroy(callback);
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

  wl_display* display_;
  wl_event_queue* queue_;
  wl_display* wrapper_;
  wl_registry* registry_ = nullptr;
  wl_callback* sync_ = nullptr;
  xdg_activation_v1* activation_ = nullptr;
  xdg_activation_token_v1* request_ = nullptr;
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
  if (!display || !surface) return false;

  const Clock::time_point deadline = Clock::now() + kAnswerTime;
  Session session(display);
  if (!session.readGlobals(deadline) || !session.activation()) return false;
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
