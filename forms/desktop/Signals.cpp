// A self-pipe: the handler only writes the signal's number into it, which is
// all a signal handler may safely do; the event loop reads it.
#include "desktop/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <QSocketNotifier>

namespace zelmora::forms {
namespace {

volatile sig_atomic_t gWriteEnd = -1;
std::array<struct sigaction, std::size(EndSignals::kSignals)> gPrevious{};

extern "C" void OnEndSignal(int signal) {
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal to end on.
  if (gWriteEnd >= 0 && ::write(gWriteEnd, &number, 1) < 0) {
  }
  errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void(int signal)> end) : end_(std::move(end)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &EndSignals::arrived);
  gWriteEnd = pipe_[1];
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &gPrevious[i]);
    if (gPrevious[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
  }
}

EndSignals::~EndSignals() {
  if (pipe_[0] < 0) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  gWriteEnd = -1;
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void EndSignals::arrived() {
  unsigned char number = 0;
  while (::read(pipe_[0], &number, 1) == 1) {
    if (end_) end_(number);
  }
}

}  // namespace zelmora::forms
