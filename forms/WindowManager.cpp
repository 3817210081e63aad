// The X11 requests behind the window-manager hints, on Qt's own connection.
// Replies are read at once; the one answer that comes from the window manager
// itself (the frame estimate) is waited for with a short deadline, so a window
// manager that never answers costs a window a moment, never the game.
#include "WindowManager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

namespace zelmora::forms {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  static std::map<std::string, xcb_atom_t> known;
  if (const auto found = known.find(name); found != known.end()) return found->second;
  const auto reply = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name), nullptr));
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  if (atom != XCB_ATOM_NONE) known.emplace(name, atom);
  return atom;
}

std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type) {
  const auto reply =
      Own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
  const auto reply = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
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

}  // namespace

std::optional<QMargins> ExpectedFrame(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c) return std::nullopt;
  const auto win = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t root = RootOf(c, win);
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
  // round trip or two.
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(300);
  std::vector<std::uint32_t> frame;
  while ((frame = Cardinals(c, win, extents, XCB_ATOM_CARDINAL)).size() != 4) {
    if (steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(microseconds(500));
  }
  // Left, right, top, bottom, in the screen's pixels.
  const qreal ratio = window.devicePixelRatioF();
  const auto logical = [ratio](std::uint32_t pixels) { return qRound(static_cast<qreal>(pixels) / ratio); };
  return QMargins(logical(frame[0]), logical(frame[2]), logical(frame[1]), logical(frame[3]));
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

}  // namespace zelmora::forms
