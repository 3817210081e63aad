// Starts a program and times, from its exec, the map of its first top-level
// window and that window's first paint, then reads its peak memory.
//
//   first_paint [--settle SECONDS] [--hold] [--quiet] [--timeout SECONDS] PROGRAM [ARGS...]
//
// Prints one line: "MAP_US PAINT_US HWM_KB PID". PAINT_US is the first DAMAGE
// the X server reports on the mapped window, i.e. the first pixels the program
// itself draws there; HWM_KB is VmHWM from /proc/PID/status, read SECONDS
// (default 1) after the map. Without --hold the program is then ended; with it,
// it runs on until this watcher gets SIGTERM or SIGINT, so that a script can
// watch its CPU time. Exits non-zero if no window is mapped and painted
// within the timeout (default 10 s; longer for a program run under a
// profiler such as valgrind, which it then ends at its first paint).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Watch.h"

namespace {

using zelmora::bench::NowUs;
using zelmora::bench::PeakKb;

// Windows come and go while we subscribe to them; a window that is already
// gone when our request arrives is no fault of the measurement.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The process that owns a window, as the toolkit announces it in _NET_WM_PID;
// 0 if the window does not say.
pid_t WindowPid(Display* display, Window window) {
  static const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) {
      pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    XFree(data);
  }
  return pid;
}

// Whether `pid` is `ancestor` or runs under it, as a program started through a
// wrapper such as strace does.
bool RunsUnder(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 8; ++depth) {
    if (pid == ancestor) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return false;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + end + 1, " %c %d", &state, &parent) != 2) return false;
    pid = parent;
  }
  return false;
}

volatile sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }
// Only there so that the end of the program interrupts our waits.
void NoteChildEnded(int) {}

void EndChild(pid_t child) {
  kill(child, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

int Usage() {
  std::fprintf(stderr, "usage: first_paint [--settle SECONDS] [--hold] [--quiet] [--timeout SECONDS] PROGRAM [ARGS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double settleSeconds = 1.0;
  double timeoutSeconds = 10.0;
  bool hold = false;
  bool quiet = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    const std::string option = argv[first];
    if (option == "--settle" && first + 1 < argc) {
      settleSeconds = std::strtod(argv[++first], nullptr);
    } else if (option == "--timeout" && first + 1 < argc) {
      timeoutSeconds = std::strtod(argv[++first], nullptr);
    } else if (option == "--hold") {
      hold = true;
    } else if (option == "--quiet") {
      quiet = true;
    } else if (option == "--") {
      ++first;
      break;
    } else {
      return Usage();
    }
  }
  if (first >= argc) return Usage();

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_paint: cannot open the display\n");
    return 1;
  }
  int damageEvent = 0;
  int damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "first_paint: the X server has no DAMAGE extension\n");
    return 1;
  }
  int damageMajor = 1;
  int damageMinor = 1;
  XDamageQueryVersion(display, &damageMajor, &damageMinor);
  XSetErrorHandler(IgnoreXErrors);
  const Window root = DefaultRootWindow(display);
  // Every top-level window is created and mapped as a child of the root; with
  // no window manager running nothing reparents it.
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);

  // The child sends the clock reading it takes right before exec, so the
  // figures start at the exec itself, not at our fork.
  int clockPipe[2];
  if (pipe2(clockPipe, O_CLOEXEC) != 0) return 1;
  struct sigaction stop {};
  stop.sa_handler = RequestStop;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  struct sigaction ended {};
  ended.sa_handler = NoteChildEnded;
  sigaction(SIGCHLD, &ended, nullptr);

  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    const std::int64_t start = NowUs();
    if (write(clockPipe[1], &start, sizeof start) != static_cast<ssize_t>(sizeof start)) _exit(126);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  close(clockPipe[1]);
  std::int64_t start = 0;
  if (read(clockPipe[0], &start, sizeof start) != static_cast<ssize_t>(sizeof start)) {
    std::fprintf(stderr, "first_paint: the program did not start\n");
    return 1;
  }
  close(clockPipe[0]);

  // Each new top-level window gets a damage watch before it can be mapped, so
  // no paint can slip by between the map and our subscription.
  std::vector<std::pair<Window, Damage>> watched;
  Window mapped = None;
  std::int64_t mapUs = -1;
  std::int64_t paintUs = -1;
  const std::int64_t deadline = start + static_cast<std::int64_t>(timeoutSeconds * 1e6);
  while (paintUs < 0 && !stopRequested) {
    if (!XPending(display)) {
      const std::int64_t left = deadline - NowUs();
      if (left <= 0) break;
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left / 1000) + 1);
      if (waitpid(child, nullptr, WNOHANG) == child) {
        std::fprintf(stderr, "first_paint: %s ended before it painted\n", argv[first]);
        return 1;
      }
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    const std::int64_t now = NowUs();
    if (event.type == CreateNotify && !event.xcreatewindow.override_redirect) {
      watched.emplace_back(event.xcreatewindow.window,
                           XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
      XFlush(display);
    } else if (event.type == MapNotify && mapped == None && !event.xmap.override_redirect) {
      const pid_t owner = WindowPid(display, event.xmap.window);
      if (owner == 0 || RunsUnder(owner, child)) {
        mapped = event.xmap.window;
        mapUs = now - start;
      }
    } else if (event.type == damageEvent + XDamageNotify) {
      const auto& notice = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (mapped != None && notice.drawable == mapped) paintUs = now - start;
    }
  }
  for (const auto& [window, damage] : watched) XDamageDestroy(display, damage);
  XFlush(display);
  if (paintUs < 0) {
    std::fprintf(stderr, "first_paint: %s showed no painted window\n", argv[first]);
    EndChild(child);
    return 1;
  }

  const std::int64_t settleUntil = start + mapUs + static_cast<std::int64_t>(settleSeconds * 1e6);
  while (!stopRequested && NowUs() < settleUntil) {
    const std::int64_t left = settleUntil - NowUs();
    usleep(static_cast<useconds_t>(left > 100000 ? 100000 : left));
  }
  std::printf("%lld %lld %ld %d\n", static_cast<long long>(mapUs), static_cast<long long>(paintUs), PeakKb(child),
              static_cast<int>(child));
  std::fflush(stdout);
  if (hold) {
    while (!stopRequested && waitpid(child, nullptr, WNOHANG) == 0) pause();
  }
  EndChild(child);
  XCloseDisplay(display);
  return 0;
}
