// The signals that ask a program to end (SIGTERM from a logout or kill,
// SIGINT from a terminal's Ctrl+C, SIGHUP when the terminal or session goes)
// turned into an event on the event loop, so that the game ends as its quit
// command does: every window closed, the channel's socket removed and the
// lock released, whatever dialog or replay is running.
#pragma once

#include <csignal>
#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace zelmora::forms {

class EndSignals : public QObject {
  Q_OBJECT

 public:
  // Calls `end` from the event loop for the first of these signals that
  // arrives while this object lives; the later ones are ignored, and so are
  // all that arrive once it is gone, while the program puts its lock and
  // channel away. Only one such object lives at a time.
  explicit EndSignals(std::function<void(int signal)> end);
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // A signal the program was started ignoring (SIGHUP under nohup) stays ignored.
  static constexpr int kSignals[] = {SIGHUP, SIGINT, SIGTERM};
  // How long an end signal waits for the event loop to take it; a start
  // that blocks longer ends with the signal's usual status (128 + number).
  static constexpr unsigned kGraceSeconds = 10;

 private:
  void arrived();

  std::function<void(int)> end_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zelmora::forms
