/*
 * Fills a table of function pointers from the Wayland client library at run time and sends
 * protocol requests through it. OpenWaylandLibrary has Load do this once and hands the table out
 * only if Find got every name, so a caller tests one pointer and may then use any entry.
 */
#include "desktop/WaylandLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>

namespace zelmora::forms {
namespace {

// Each function by its name, or false when one is missing.
template <class Function>
bool Find(void* handle, const char* name, Function& function) {
  // The type comes from the table's field, and dlsym checks nothing, so name and field must belong
  // together.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

WaylandLibrary Load(bool& complete) {
  WaylandLibrary library{};
  // The library stays open for the rest of the run: Qt's Wayland platform
  // maps it too, and the game calls it again once a window is shown.
  void* handle = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  // The chain stops at the first name not found and leaves the later entries null, so the table
  // may be used only when this is true.
  complete = handle && Find(handle, "wl_display_connect", library.displayConnect) &&
             Find(handle, "wl_display_disconnect", library.displayDisconnect) &&
             Find(handle, "wl_display_get_fd", library.displayGetFd) &&
             Find(handle, "wl_display_flush", library.displayFlush) &&
             Find(handle, "wl_display_roundtrip_queue", library.displayRoundtripQueue) &&
             Find(handle, "wl_display_create_queue", library.displayCreateQueue) &&
             Find(handle, "wl_display_prepare_read_queue", library.displayPrepareReadQueue) &&
             Find(handle, "wl_display_cancel_read", library.displayCancelRead) &&
             Find(handle, "wl_display_read_events", library.displayReadEvents) &&
             Find(handle, "wl_display_dispatch_queue_pending", library.displayDispatchQueuePending) &&
             Find(handle, "wl_event_queue_destroy", library.eventQueueDestroy) &&
             Find(handle, "wl_proxy_create_wrapper", library.proxyCreateWrapper) &&
             Find(handle, "wl_proxy_wrapper_destroy", library.proxyWrapperDestroy) &&
             Find(handle, "wl_proxy_set_queue", library.proxySetQueue) &&
             Find(handle, "wl_proxy_add_listener", library.proxyAddListener) &&
             Find(handle, "wl_proxy_destroy", library.proxyDestroy) &&
             Find(handle, "wl_proxy_get_version", library.proxyGetVersion) &&
             Find(handle, "wl_proxy_marshal_array_flags", library.proxyMarshalArrayFlags);
  return library;
}

}  // namespace

const WaylandLibrary* OpenWaylandLibrary() {
  // Stands before the table because Load writes to it; a failed load is remembered too and not
  // tried again.
  static bool complete = false;
  static const WaylandLibrary library = Load(complete);
  return complete ? &library : nullptr;
}

wl_proxy* WaylandRequest(const WaylandLibrary& library, void* object, std::uint32_t opcode,
                         const wl_interface* made, std::initializer_list<wl_argument> arguments,
                         std::uint32_t version, std::uint32_t flags) {
  auto* proxy = static_cast<wl_proxy*>(object);
  // The game's requests carry at most four arguments.
  std::array<wl_argument, 8> list{};
  // Eight arguments fit; with nine, nothing is sent.
  if (arguments.size() > list.size()) return nullptr;
  std::copy(arguments.begin(), arguments.end(), list.begin());
  // An object made by a request takes its parent's version, but a registry's bind must name one:
  // the activation global is bound with 1, and its tokens, asked for with 0, get 1 as well.
  if (version == 0) version = library.proxyGetVersion(proxy);
  // The library reads as many entries as the request's signature names, so the zeroed rest is
  // ignored.
  return library.proxyMarshalArrayFlags(proxy, opcode, made, version, flags, list.data());
}

}  // namespace zelmora::forms
