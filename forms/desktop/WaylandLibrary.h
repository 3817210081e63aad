// libwayland-client, opened the first time the game talks Wayland: the
// platform check where a compositor is named, and Qt's own Wayland platform,
// which links the library anyway. On X11 the game maps none of it, nor the
// libffi it brings. The game's Wayland code calls the library through the
// table here, and sends its requests through WaylandRequest, as the protocol
// headers' inline functions would through the library's variadic form. The
// interfaces of the core protocol the game names are generated into the game
// from the protocol's description, as those of the other protocols are.
#pragma once

#include <wayland-client-core.h>

#include <cstdint>
#include <initializer_list>

namespace zelmora::forms {

struct WaylandLibrary {
  decltype(&wl_display_connect) displayConnect;
  decltype(&wl_display_disconnect) displayDisconnect;
  decltype(&wl_display_get_fd) displayGetFd;
  decltype(&wl_display_flush) displayFlush;
  decltype(&wl_display_roundtrip_queue) displayRoundtripQueue;
  decltype(&wl_display_create_queue) displayCreateQueue;
  decltype(&wl_display_prepare_read_queue) displayPrepareReadQueue;
  decltype(&wl_display_cancel_read) displayCancelRead;
  decltype(&wl_display_read_events) displayReadEvents;
  decltype(&wl_display_dispatch_queue_pending) displayDispatchQueuePending;
  decltype(&wl_event_queue_destroy) eventQueueDestroy;
  decltype(&wl_proxy_create_wrapper) proxyCreateWrapper;
  decltype(&wl_proxy_wrapper_destroy) proxyWrapperDestroy;
  decltype(&wl_proxy_set_queue) proxySetQueue;
  decltype(&wl_proxy_add_listener) proxyAddListener;
  decltype(&wl_proxy_destroy) proxyDestroy;
  decltype(&wl_proxy_get_version) proxyGetVersion;
  decltype(&wl_proxy_marshal_array_flags) proxyMarshalArrayFlags;
};

// The library, opened on the first call; null, and the game stays off
// Wayland, when it is not installed or lacks a function the game calls.
const WaylandLibrary* OpenWaylandLibrary();

// Sends request `opcode` of `object` with `arguments` (a null `n` where the
// request makes an object of `made`, at the version of `object`, or at
// `version` when it is not 0); returns the object made, if any.
// WL_MARSHAL_FLAG_DESTROY in `flags` destroys `object` with the request.
wl_proxy* WaylandRequest(const WaylandLibrary& library, void* object, std::uint32_t opcode,
                         const wl_interface* made, std::initializer_list<wl_argument> arguments,
                         std::uint32_t version = 0, std::uint32_t flags = 0);

// Listens to the events of `object` with `listener`, a protocol's listener
// structure of functions.
template <class Object, class Listener>
void WaylandListen(const WaylandLibrary& library, Object* object, const Listener& listener, void* data) {
  library.proxyAddListener(reinterpret_cast<wl_proxy*>(object),
                           reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

}  // namespace zelmora::forms
