// A launcher as a Wayland desktop's own does it, for the activation tests
// and for trying a second start by hand: it maps a small window, waits for
// the compositor to give it the keyboard, asks for an activation token tied
// to that focus, and runs a command with the token in XDG_ACTIVATION_TOKEN.
//
//   activation_launcher [--app-id ID] [--await-leave MS] [--] COMMAND [ARG...]
//
// It reports on standard output, one line each: "focus SERIAL" when its window
// has the keyboard, "token TOKEN" when the compositor granted one, "left" when
// its window loses the keyboard after that (as it does when the compositor
// activates the program the token went to), and with --await-leave, "kept"
// when that did not happen within MS milliseconds of the command's end. It
// exits with the command's code, or with one of the codes below.
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

extern char** environ;

namespace {

// Exit codes of the launcher's own failures, apart from any command's.
enum Exit : int {
  kUsage = 64,
  kNoDisplay = 71,       // no Wayland display to connect to
  kNoProtocol = 72,      // the compositor lacks a protocol the launcher needs
  kNoFocus = 73,         // the window was not given the keyboard in time
  kNoToken = 74,         // the compositor granted no token in time
  kCommandFailed = 75,   // the command could not be started
  kConnectionLost = 76,  // the compositor closed the connection
};

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(5);
constexpr int kWidth = 160;
constexpr int kHeight = 90;

struct Launcher {
  Launcher() = default;
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;
  // Everything goes back before the connection closes, whatever the way out.
  ~Launcher() {
    if (!display) return;
    if (request) xdg_activation_token_v1_destroy(request);
    if (toplevel) xdg_toplevel_destroy(toplevel);
    if (shellSurface) xdg_surface_destroy(shellSurface);
    if (surface) wl_surface_destroy(surface);
    if (buffer) wl_buffer_destroy(buffer);
    if (keyboard && wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
      wl_keyboard_release(keyboard);
    } else if (keyboard) {
      wl_keyboard_destroy(keyboard);
    }
    if (activation) xdg_activation_v1_destroy(activation);
    if (shell) xdg_wm_base_destroy(shell);
    if (seat && wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
      wl_seat_release(seat);
    } else if (seat) {
      wl_seat_destroy(seat);
    }
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
  }

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* shell = nullptr;
  xdg_activation_v1* activation = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  xdg_surface* shellSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  xdg_activation_token_v1* request = nullptr;
  bool drawn = false;
  bool focused = false;
  bool left = false;
  uint32_t focusSerial = 0;
  bool granted = false;
  std::string token;
};

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Fail(int code, const char* why) {
  std::fprintf(stderr, "activation_launcher: %s\n", why);
  return code;
}

// A buffer of one colour in shared memory, as small as a window can be seen.
wl_buffer* MakeBuffer(wl_shm* shm) {
  const int stride = kWidth * 4;
  const int size = stride * kHeight;
  const int fd = memfd_create("activation-launcher", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  std::fill_n(static_cast<uint32_t*>(pixels), kWidth * kHeight, 0xFF3060A0u);
  munmap(pixels, static_cast<std::size_t>(size));
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& l = *static_cast<Launcher*>(data);
  const std::string_view is(interface);
  const auto bind = [&](const wl_interface* kind, uint32_t highest) {
    return wl_registry_bind(registry, name, kind, std::min(version, highest));
  };
  if (is == wl_compositor_interface.name && !l.compositor) {
    l.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (is == wl_shm_interface.name && !l.shm) {
    l.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (is == wl_seat_interface.name && !l.seat) {
    l.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
  } else if (is == xdg_wm_base_interface.name && !l.shell) {
    l.shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
  } else if (is == xdg_activation_v1_interface.name && !l.activation) {
    l.activation = static_cast<xdg_activation_v1*>(bind(&xdg_activation_v1_interface, 1));
  }
}
void GlobalRemoved(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistry{&Global, &GlobalRemoved};

void Ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
constexpr xdg_wm_base_listener kShell{&Ping};

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto& l = *static_cast<Launcher*>(data);
  xdg_surface_ack_configure(surface, serial);
  if (!l.drawn) {
    wl_surface_attach(l.surface, l.buffer, 0, 0);
    wl_surface_damage(l.surface, 0, 0, kWidth, kHeight);
    l.drawn = true;
  }
  wl_surface_commit(l.surface);
}
constexpr xdg_surface_listener kSurface{&SurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener kToplevel{&ToplevelConfigure, &ToplevelClose, &ToplevelBounds, &ToplevelCapabilities};

void Keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void Enter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface, wl_array*) {
  auto& l = *static_cast<Launcher*>(data);
  if (surface != l.surface || l.focused) return;
  l.focused = true;
  l.focusSerial = serial;
  Say("focus " + std::to_string(serial));
}
void Leave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
  auto& l = *static_cast<Launcher*>(data);
  if (surface != l.surface || !l.granted || l.left) return;
  l.left = true;
  Say("left");
}
void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
constexpr wl_keyboard_listener kKeyboard{&Keymap, &Enter, &Leave, &Key, &Modifiers, &RepeatInfo};

void Capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto& l = *static_cast<Launcher*>(data);
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !l.keyboard) {
    l.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(l.keyboard, &kKeyboard, &l);
  }
}
void SeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeat{&Capabilities, &SeatName};

void TokenDone(void* data, xdg_activation_token_v1*, const char* token) {
  auto& l = *static_cast<Launcher*>(data);
  l.token = token;
  l.granted = true;
}
constexpr xdg_activation_token_v1_listener kToken{&TokenDone};

// Reads and dispatches the compositor's events until `done` holds, `extra`
// (a descriptor, or -1) becomes readable, or the deadline passes. False when
// the connection fails.
template <class Done>
bool Dispatch(wl_display* display, Clock::time_point deadline, Done done, int extra = -1) {
  while (!done()) {
    if (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
      continue;
    }
    wl_display_flush(display);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {extra, POLLIN, 0}};
    const int ready = left > 0 ? poll(fds, extra < 0 ? 1 : 2, static_cast<int>(left)) : 0;
    if (ready < 0) {
      wl_display_cancel_read(display);
      if (errno == EINTR) continue;
      return false;
    }
    if (ready == 0 || !(fds[0].revents & POLLIN)) {
      wl_display_cancel_read(display);
      return (fds[0].revents & (POLLERR | POLLHUP)) == 0;
    }
    if (wl_display_read_events(display) < 0) return false;
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  return true;
}

// The launcher's environment for the command: its own token, and no X11
// startup id that could stand in for it.
std::vector<std::string> CommandEnvironment(const std::string& token) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with("XDG_ACTIVATION_TOKEN=") || variable.starts_with("DESKTOP_STARTUP_ID=")) continue;
    environment.emplace_back(variable);
  }
  environment.push_back("XDG_ACTIVATION_TOKEN=" + token);
  return environment;
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string appId = "org.zelmora.Zelmora";
  long awaitLeave = -1;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string_view option(argv[first]);
    if (option == "--") {
      ++first;
      break;
    }
    if (option == "--app-id" && first + 1 < argc) {
      appId = argv[++first];
    } else if (option == "--await-leave" && first + 1 < argc) {
      awaitLeave = std::strtol(argv[++first], nullptr, 10);
    } else if (option.starts_with("--")) {
      return Fail(kUsage, "usage: activation_launcher [--app-id ID] [--await-leave MS] [--] COMMAND [ARG...]");
    } else {
      break;
    }
  }
  if (first >= argc) return Fail(kUsage, "no command to run");

  Launcher l;
  l.display = wl_display_connect(nullptr);
  if (!l.display) return Fail(kNoDisplay, "cannot connect to a Wayland display (is WAYLAND_DISPLAY set?)");
  l.registry = wl_display_get_registry(l.display);
  wl_registry_add_listener(l.registry, &kRegistry, &l);
  if (wl_display_roundtrip(l.display) < 0) return Fail(kConnectionLost, "the compositor closed the connection");
  if (!l.activation) return Fail(kNoProtocol, "the compositor does not offer xdg_activation_v1");
  if (!l.compositor || !l.shm || !l.shell || !l.seat) {
    return Fail(kNoProtocol, "the compositor lacks wl_compositor, wl_shm, wl_seat or xdg_wm_base");
  }
  xdg_wm_base_add_listener(l.shell, &kShell, &l);
  wl_seat_add_listener(l.seat, &kSeat, &l);

  l.buffer = MakeBuffer(l.shm);
  if (!l.buffer) return Fail(kConnectionLost, "cannot make a buffer in shared memory");
  l.surface = wl_compositor_create_surface(l.compositor);
  l.shellSurface = xdg_wm_base_get_xdg_surface(l.shell, l.surface);
  xdg_surface_add_listener(l.shellSurface, &kSurface, &l);
  l.toplevel = xdg_surface_get_toplevel(l.shellSurface);
  xdg_toplevel_add_listener(l.toplevel, &kToplevel, &l);
  xdg_toplevel_set_title(l.toplevel, "activation launcher");
  xdg_toplevel_set_app_id(l.toplevel, "org.zelmora.ActivationLauncher");
  wl_surface_commit(l.surface);

  if (!Dispatch(l.display, Clock::now() + kWait, [&] { return l.focused; })) {
    return Fail(kConnectionLost, "the compositor closed the connection");
  }
  if (!l.focused) return Fail(kNoFocus, "the compositor gave the launcher's window no keyboard focus");

  l.request = xdg_activation_v1_get_activation_token(l.activation);
  xdg_activation_token_v1_add_listener(l.request, &kToken, &l);
  xdg_activation_token_v1_set_serial(l.request, l.focusSerial, l.seat);
  xdg_activation_token_v1_set_surface(l.request, l.surface);
  xdg_activation_token_v1_set_app_id(l.request, appId.c_str());
  xdg_activation_token_v1_commit(l.request);
  if (!Dispatch(l.display, Clock::now() + kWait, [&] { return l.granted; })) {
    return Fail(kConnectionLost, "the compositor closed the connection");
  }
  if (!l.granted) return Fail(kNoToken, "the compositor granted no activation token");
  xdg_activation_token_v1_destroy(l.request);
  l.request = nullptr;
  Say("token " + l.token);

  std::vector<std::string> environment = CommandEnvironment(l.token);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  if (const int error = posix_spawnp(&child, argv[first], nullptr, nullptr, argv + first, envp.data()); error != 0) {
    std::fprintf(stderr, "activation_launcher: cannot run %s: %s\n", argv[first], std::strerror(error));
    return kCommandFailed;
  }

  // The window stays and answers the compositor while the command runs, so
  // that the compositor can take the focus from it.
  const int childEnded = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) return Fail(kCommandFailed, "lost the command's process");
    // Without a descriptor for the child's end, it is looked for every 50 ms.
    const auto until = Clock::now() + (childEnded < 0 ? std::chrono::milliseconds(50) : std::chrono::hours(1));
    if (!Dispatch(
            l.display, until, [] { return false; }, childEnded)) {
      waitpid(child, &status, 0);
      std::fprintf(stderr, "activation_launcher: the compositor closed the connection\n");
      return ExitCode(status);
    }
  }
  if (childEnded >= 0) close(childEnded);

  if (awaitLeave >= 0) {
    Dispatch(l.display, Clock::now() + std::chrono::milliseconds(awaitLeave), [&] { return l.left; });
    if (!l.left) Say("kept");
  }
  return ExitCode(status);
}
