// Starts a Wayland client and times, from its exec, the compositor's first
// configure of its first window and the client's first picture handed over,
// then reads its peak memory; the Wayland counterpart of first_paint.
//
//   wayland_first_paint [--settle SECONDS] [--timeout SECONDS] PROGRAM [ARGS...]
//
// Prints one line: "CONFIGURE_US PAINT_US HWM_KB PID". The times come from the
// client's own record of the protocol (WAYLAND_DEBUG=client, which libwayland
// writes unbuffered to standard error), stamped as each line arrives here:
// CONFIGURE_US is the first xdg_surface.configure the compositor sends,
// PAINT_US the first wl_surface.commit of a surface that has a buffer
// attached, i.e. the first frame the program hands the compositor. HWM_KB is
// VmHWM from /proc/PID/status, read SECONDS (default 1) after that commit.
// The program is then ended. Exits non-zero if no frame comes within the
// timeout (default 10 s).
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "Watch.h"

namespace {

using zelmora::bench::NowUs;
using zelmora::bench::PeakKb;

// The object id after "interface@" or "interface#" (libwayland writes the
// one up to 1.22 and the other from 1.23 on), or empty.
std::string ObjectAfter(const std::string& line, const char* interface) {
  const std::size_t at = line.find(interface);
  if (at == std::string::npos) return {};
  std::size_t start = at + std::strlen(interface);
  if (start >= line.size() || (line[start] != '@' && line[start] != '#')) return {};
  ++start;
  std::size_t end = start;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  return line.substr(start, end - start);
}

}  // namespace

int main(int argc, char** argv) {
  double settle = 1.0;
  double timeout = 10.0;
  int first = 1;
  while (first + 1 < argc && argv[first][0] == '-') {
    if (std::strcmp(argv[first], "--settle") == 0) {
      settle = std::atof(argv[first + 1]);
    } else if (std::strcmp(argv[first], "--timeout") == 0) {
      timeout = std::atof(argv[first + 1]);
    } else {
      break;
    }
    first += 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: wayland_first_paint [--settle SECONDS] [--timeout SECONDS] PROGRAM [ARGS...]\n");
    return 2;
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 1;
  const std::int64_t start = NowUs();
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipeFds[0]);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[1]);
    setenv("WAYLAND_DEBUG", "client", 1);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  close(pipeFds[1]);
  std::int64_t configured = -1;
  std::int64_t painted = -1;
  std::set<std::string> attached;
  std::string pending;
  const std::int64_t deadline = start + static_cast<std::int64_t>(timeout * 1e6);
  std::int64_t settled = -1;
  char buffer[65536];
  for (;;) {
    const std::int64_t now = NowUs();
    const std::int64_t until = settled >= 0 ? settled : deadline;
    if (now >= until) break;
    pollfd readable{pipeFds[0], POLLIN, 0};
    const int waitMs = static_cast<int>((until - now + 999) / 1000);
    if (poll(&readable, 1, waitMs) <= 0) continue;
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    const std::int64_t arrived = NowUs();
    // Reading goes on after the first frame, so that the program never blocks
    // on a full pipe while its memory settles.
    if (painted >= 0) continue;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t newline;
    while (painted < 0 && (newline = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      const bool request = line.find(" -> ") != std::string::npos;
      if (!request && configured < 0 && line.find(".configure(") != std::string::npos &&
          !ObjectAfter(line, "xdg_surface").empty()) {
        configured = arrived - start;
      }
      if (!request) continue;
      const std::string surface = ObjectAfter(line, "wl_surface");
      if (surface.empty()) continue;
      if (line.find(".attach(wl_buffer") != std::string::npos) attached.insert(surface);
      if (line.find(".commit(") != std::string::npos && attached.count(surface) != 0) {
        painted = arrived - start;
        settled = arrived + static_cast<std::int64_t>(settle * 1e6);
      }
    }
  }
  const long peak = painted >= 0 ? PeakKb(child) : -1;
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  if (painted < 0) {
    std::fprintf(stderr, "wayland_first_paint: %s handed over no frame\n", argv[first]);
    return 1;
  }
  std::printf("%lld %lld %ld %d\n", static_cast<long long>(configured), static_cast<long long>(painted), peak,
              static_cast<int>(child));
  return 0;
}
