// The X11 requests behind the window-manager hints, on Qt's own connection.
// Replies are read at once; the one answer that comes from the window manager
// itself (the frame estimate) is waited for with a short deadline, so a window
// manager that never answers costs a window a moment, never the game.
#include "desktop/X11WindowManager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>


namespace zelmora::forms {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> TakeReply(T* reply) {
  return Reply<T>(reply, &std::free);
}

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Every atom the game uses, interned together on first use: one round trip.
constexpr const char* kAtomNames[] = {
    "_NET_SUPPORTED",  "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS",      "_MOTIF_WM_HINTS",
    "_NET_WM_STATE",   "_NET_WM_STATE_SKIP_TASKBAR", "_NET_ACTIVE_WINDOW",      "_NET_STARTUP_INFO_BEGIN",
    "_NET_STARTUP_INFO",
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  static std::map<std::string, xcb_atom_t> known;
  if (known.empty()) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* atom : kAtomNames) {
      cookies.push_back(xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(atom)), atom));
    }
    for (std::size_t i = 0; i < cookies.size(); ++i) {
      if (const auto reply = TakeReply(xcb_intern_atom_reply(c, cookies[i], nullptr))) known.emplace(kAtomNames[i], reply->atom);
    }
  }
  const auto found = known.find(name);
  return found == known.end() ? xcb_atom_t{XCB_ATOM_NONE} : found->second;
}

std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type) {
  const auto reply =
      TakeReply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The game's windows are on the display's first screen, as Qt opens them.
xcb_window_t Root(xcb_connection_t* c) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  return screen ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
}

bool WindowManagerSupports(xcb_connection_t* c, xcb_window_t root, const char* name) {
  const std::vector<std::uint32_t> supported = Cardinals(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  return std::find(supported.begin(), supported.end(), Atom(c, name)) != supported.end();
}

// Bits of the Motif window-manager hints, which most X11 window managers
// read for a window's frame.
enum : std::uint32_t {
  kHintFunctions = 1u << 0,
  kHintDecorations = 1u << 1,
  kFunctionMove = 1u << 2,
  kFunctionMinimize = 1u << 3,
  kFunctionClose = 1u << 5,
  kDecorBorder = 1u << 1,
  kDecorTitle = 1u << 3,
  kDecorMenu = 1u << 4,
  kDecorMinimize = 1u << 5,
};

// The X server's present time. Only events carry it, and Qt reads the events
// of its own connection, so a connection of its own changes a property of a
// window of its own and reads the time off the notice.
xcb_timestamp_t ServerTime() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_timestamp_t time = XCB_CURRENT_TIME;
  if (xcb_connection_has_error(c) == 0) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, window, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    pollfd wait{xcb_get_file_descriptor(c), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (time == XCB_CURRENT_TIME && std::chrono::steady_clock::now() < deadline) {
      if (auto event = TakeReply(xcb_poll_for_event(c))) {
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
          time = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
        }
      } else if (poll(&wait, 1, 50) < 0) {
        break;
      }
    }
    xcb_destroy_window(c, window);
  }
  xcb_disconnect(c);
  return time;
}

// A launcher's startup id ends in "_TIME" and the time of the click.
xcb_timestamp_t StartupTime(const QString& startupId) {
  static const QRegularExpression time(QStringLiteral("_TIME(\\d+)$"));
  const QRegularExpressionMatch match = time.match(startupId);
  bool ok = false;
  const uint value = match.hasMatch() ? match.captured(1).toUInt(&ok) : 0;
  return ok ? value : XCB_CURRENT_TIME;
}

// Tells the launcher that the start with this id is over: the message of the
// startup-notification protocol, in pieces of 20 bytes.
void EndStartup(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const QString& startupId) {
  QByteArray id = startupId.toLatin1();
  id.replace('\\', "\\\\").replace('"', "\\\"");
  const QByteArray message = "remove: ID=\"" + id + "\"" + '\0';
  xcb_client_message_event_t piece{};
  piece.response_type = XCB_CLIENT_MESSAGE;
  piece.format = 8;
  piece.window = window;
  piece.type = Atom(c, "_NET_STARTUP_INFO_BEGIN");
  for (qsizetype at = 0; at < message.size(); at += 20) {
    std::fill(std::begin(piece.data.data8), std::end(piece.data.data8), 0);
    const qsizetype length = std::min<qsizetype>(20, message.size() - at);
    std::copy(message.begin() + at, message.begin() + at + length, piece.data.data8);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&piece));
    piece.type = Atom(c, "_NET_STARTUP_INFO");
  }
}

// _NET_FRAME_EXTENTS (left, right, top, bottom, in the screen's pixels) in
// Qt's pixels.
QMargins Logical(const QWidget& window, const std::vector<std::uint32_t>& frame) {
  const qreal ratio = window.devicePixelRatioF();
  const auto logical = [ratio](std::uint32_t pixels) { return qRound(static_cast<qreal>(pixels) / ratio); };
  return QMargins(logical(frame[0]), logical(frame[2]), logical(frame[1]), logical(frame[3]));
}

}  // namespace

std::optional<QMargins> EstimatedFrame(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c) return std::nullopt;
  const auto win = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t root = Root(c);
  if (root == XCB_WINDOW_NONE || !WindowManagerSupports(c, root, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;

  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  xcb_delete_property(c, win, extents);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = win;
  request.type = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(c);

  // The window manager answers by setting the property, usually within a
  // round trip or two; the waits between looks grow from a tenth of a
  // millisecond.
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(300);
  auto pause = microseconds(100);
  std::vector<std::uint32_t> frame;
  while ((frame = Cardinals(c, win, extents, XCB_ATOM_CARDINAL)).size() != 4) {
    if (steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, microseconds(5000));
  }
  // A window manager whose frames another program draws (mutter 48 and its
  // frames client) answers with no frame at all until it has made the
  // frame, when the window is mapped: that is no estimate. One that truly
  // draws none says so again once it has taken the window on.
  if (std::all_of(frame.begin(), frame.end(), [](std::uint32_t side) { return side == 0; })) return std::nullopt;
  return Logical(window, frame);
}

std::optional<QMargins> StatedFrame(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const std::vector<std::uint32_t> frame = Cardinals(c, static_cast<xcb_window_t>(window.internalWinId()),
                                                     Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
  if (frame.size() != 4) return std::nullopt;
  return Logical(window, frame);
}

bool WindowManagerRuns() {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = c ? Root(c) : xcb_window_t{XCB_WINDOW_NONE};
  if (root == XCB_WINDOW_NONE) return true;
  // A window manager is the one client that redirects the root's children.
  const auto attributes = TakeReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
  return !attributes || (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
}

bool WindowManagerStatesFrames() {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = c ? Root(c) : xcb_window_t{XCB_WINDOW_NONE};
  return root != XCB_WINDOW_NONE && WindowManagerSupports(c, root, "_NET_FRAME_EXTENTS");
}

std::optional<QPoint> PlaceOnScreen(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const xcb_window_t root = Root(c);
  if (root == XCB_WINDOW_NONE) return std::nullopt;
  const auto place = TakeReply(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window.internalWinId()), root, 0, 0), nullptr));
  if (!place) return std::nullopt;
  const qreal ratio = window.devicePixelRatioF();
  return QPoint(qRound(place->dst_x / ratio), qRound(place->dst_y / ratio));
}

bool FrameStated(const QByteArray& eventType, void* message, const QWidget& window) {
  if (eventType != "xcb_generic_event_t" || !window.testAttribute(Qt::WA_WState_Created)) return false;
  xcb_connection_t* c = Connection();
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if (!c || (event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
  const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
  return notice->window == static_cast<xcb_window_t>(window.internalWinId()) &&
         notice->atom == Atom(c, "_NET_FRAME_EXTENTS");
}

void ActivateAt(QWidget& window, std::uint32_t time) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  xcb_client_message_event_t activate{};
  activate.response_type = XCB_CLIENT_MESSAGE;
  activate.format = 32;
  activate.window = static_cast<xcb_window_t>(window.winId());
  activate.type = Atom(c, "_NET_ACTIVE_WINDOW");
  activate.data.data32[0] = 1;  // asked for by an application
  activate.data.data32[1] = time;
  xcb_send_event(c, 0, Root(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&activate));
  xcb_flush(c);
}

bool NoWindowActive() {
  xcb_connection_t* c = Connection();
  if (!c || !WindowManagerSupports(c, Root(c), "_NET_ACTIVE_WINDOW")) return false;
  const std::vector<std::uint32_t> active = Cardinals(c, Root(c), Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  return active.empty() || active.front() == XCB_WINDOW_NONE;
}

bool PointerOver(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c || !window.testAttribute(Qt::WA_WState_Created) || !window.isVisible()) return false;
  const auto pointer = TakeReply(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, static_cast<xcb_window_t>(window.internalWinId())), nullptr));
  if (!pointer || !pointer->same_screen) return false;
  const qreal ratio = window.devicePixelRatioF();
  return pointer->win_x >= 0 && pointer->win_y >= 0 && pointer->win_x < window.width() * ratio &&
         pointer->win_y < window.height() * ratio;
}

void SetFrameHints(QWidget& window, bool minimizeButton, bool inTaskBar) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const auto win = static_cast<xcb_window_t>(window.winId());

  // Qt's own hints offer resizing even for a window of fixed size.
  const std::uint32_t motif[5] = {
      kHintFunctions | kHintDecorations,
      kFunctionMove | kFunctionClose | (minimizeButton ? kFunctionMinimize : 0u),
      kDecorBorder | kDecorTitle | kDecorMenu | (minimizeButton ? kDecorMinimize : 0u),
      0,
      0,
  };
  const xcb_atom_t motifAtom = Atom(c, "_MOTIF_WM_HINTS");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, motifAtom, motifAtom, 32, 5, motif);

  if (!inTaskBar) {
    // Qt keeps what it finds in the state of a window it has not shown yet.
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    std::vector<std::uint32_t> states = Cardinals(c, win, state, XCB_ATOM_ATOM);
    if (std::find(states.begin(), states.end(), skip) == states.end()) states.push_back(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
  }
  xcb_flush(c);
}

bool WindowManagerActivates() {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = c ? Root(c) : xcb_window_t{XCB_WINDOW_NONE};
  return root != XCB_WINDOW_NONE && WindowManagerSupports(c, root, "_NET_ACTIVE_WINDOW");
}

void BringForwardOnX11(QWidget& window, const QString& startupId, const QString& activationToken) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const auto win = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t root = Root(c);
  // A start that no launcher vouches for comes forward all the same, at the
  // present moment. Asking for attention instead was tried: Qt skips the
  // request while it still counts the window active, which it does for a
  // moment after the player clicked elsewhere, and a second request for
  // the same window crashes openbox 3.6.1-12 soon after.
  window.raise();
  // The launcher's click, when its id tells the time of it; else the
  // present moment, as a launcher vouches for the player having just asked
  // (an XWayland window gets the compositor's token, which tells no time).
  const QString& launch = startupId.isEmpty() ? activationToken : startupId;
  xcb_timestamp_t time = StartupTime(launch);
  if (time == XCB_CURRENT_TIME) time = ServerTime();
  ActivateAt(window, time);
  if (!startupId.isEmpty()) EndStartup(c, root, win, startupId);
  xcb_flush(c);
}

}  // namespace zelmora::forms
