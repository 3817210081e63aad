// A self-pipe: the handler only writes the signal's number into it, which is
// all a signal handler may safely do; the event loop reads it. The first end
// signal is the only one passed on: a logout may send two in a row, and the
// second must neither end the game a second time nor, with the default
// action, kill it halfway through putting the lock and channel away.
#include "desktop/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <QSocketNotifier>

namespace zelmora::forms {
namespace {

volatile sig_atomic_t gWriteEnd = -1;
// The end signal being acted on, 0 before the first.
volatile sig_atomic_t gEnding = 0;
std::array<struct sigaction, std::size(EndSignals::kSignals)> gPrevious{};
std::array<bool, std::size(EndSignals::kSignals)> gHandled{};

extern "C" void OnEndSignal(int signal) {
  if (gEnding != 0) return;
  gEnding = signal;
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal to end on.
  if (gWriteEnd >= 0 && ::write(gWriteEnd, &number, 1) < 0) {
  }
  // A start blocked before its event loop runs (inside a library's set-up,
  // say) would never read the pipe; it ends anyway, unless the event loop
  // takes the request first.
  if (gWriteEnd >= 0) ::alarm(EndSignals::kGraceSeconds);
  errno = saved;
}

extern "C" void OnGraceOver(int) {
  // The lock goes with the process; the channel's socket left behind is
  // taken over by the next start.
  ::_exit(128 + static_cast<int>(gEnding));
}

}  // namespace

EndSignals::EndSignals(std::function<void(int signal)> end) : end_(std::move(end)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &EndSignals::arrived);
  gEnding = 0;
  gWriteEnd = pipe_[1];
  struct sigaction grace {};
  grace.sa_handler = OnGraceOver;
  sigemptyset(&grace.sa_mask);
  sigaction(SIGALRM, &grace, nullptr);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  // One end signal at a time: the handler of one never runs inside another's.
  sigemptyset(&action.sa_mask);
  for (const int number : kSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (!gHandled[i]) sigaction(kSignals[i], nullptr, &gPrevious[i]);
    if (gPrevious[i].sa_handler != SIG_IGN) {
      sigaction(kSignals[i], &action, nullptr);
      gHandled[i] = true;
    }
  }
}

EndSignals::~EndSignals() {
  if (pipe_[0] < 0) return;
  // The handler stays: from here on the program is ending, everything it
  // holds is being put away, and an end signal now is one too many. The
  // default actions come back with the process's end.
  gEnding = gEnding != 0 ? gEnding : SIGTERM;
  gWriteEnd = -1;
  ::alarm(0);
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void EndSignals::arrived() {
  // The event loop has the request: the game ends its own way.
  ::alarm(0);
  unsigned char number = 0;
  while (::read(pipe_[0], &number, 1) == 1) {
    if (end_) end_(number);
  }
}

}  // namespace zelmora::forms
