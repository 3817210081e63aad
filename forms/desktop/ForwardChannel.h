// The small channel beside the single-instance lock: a second start of the
// game asks the running one, through it, to come forward, and then ends
// silently. It is a Unix socket in the user's own runtime folder, so no other
// user can reach it or stand in for the game; plain system calls, so that
// the game loads no network library for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace zelmora::forms {

// What the second start hands on: the tokens its launcher gave it, with which
// the desktop lets the running game take the focus.
struct ForwardRequest {
  QString startupId;        // X11: DESKTOP_STARTUP_ID
  QString activationToken;  // Wayland: XDG_ACTIVATION_TOKEN
};

// Keeps the launcher's tokens as the environment holds them now, before the
// application object is made: Qt's X11 platform takes DESKTOP_STARTUP_ID out
// of the environment as it connects, meant for a first window that a second
// start never shows.
void RememberLaunchTokens();
// The tokens kept, or else those in the environment.
ForwardRequest LaunchTokens();

class ForwardChannel : public QObject {
  Q_OBJECT

 public:
  // The socket "zelmora.forward" in `folder`. The channel is only ever used
  // in a folder that belongs to the user and is closed to everyone else.
  explicit ForwardChannel(const QString& folder);
  ~ForwardChannel() override;

  QString socketPath() const { return path_; }
  // Another folder for the socket, before the channel serves or asks.
  void setFolder(const QString& folder);
  void onRequest(std::function<void(const ForwardRequest&)> handler) { handler_ = std::move(handler); }

  // The running game: answers requests once its event loop runs, so that
  // nothing of this stands between the start and the first window.
  void serve();
  // Stops answering: the socket is removed and every peer dropped.
  void close();
  // The second start: asks the running game to come forward. False when no
  // running game could be asked within the second start's own deadline.
  bool ask() const;

  // How long a connection may take to send its request, how long accepting
  // rests when the process has no file descriptor left, and how long a
  // second start waits on each step of asking; tests shorten them.
  void setPeerDeadline(std::chrono::milliseconds span) { peerDeadline_ = span; }
  void setAcceptPause(std::chrono::milliseconds span) { acceptPause_ = span; }
  void setAskDeadline(std::chrono::milliseconds span) { askDeadline_ = span; }
  std::size_t peerCount() const { return peers_.size(); }

 signals:
  // Accepting rests for a while: no file descriptor was left for a connection.
  void acceptPaused();

 private:
  struct Peer {
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
    std::uint64_t arrival = 0;
    QByteArray line;
  };
  void listen();
  void accept();
  void read(int peer);
  void drop(int peer);

  QString folder_;
  QString path_;
  int listening_ = -1;
  std::unique_ptr<QSocketNotifier> incoming_;
  std::map<int, Peer> peers_;
  std::uint64_t arrivals_ = 0;
  std::chrono::milliseconds peerDeadline_{2000};
  std::chrono::milliseconds acceptPause_{250};
  std::chrono::milliseconds askDeadline_{1000};
  std::function<void(const ForwardRequest&)> handler_;
};

// True when `folder` is a folder of the user's own that no one else may enter.
bool PrivateFolder(const QString& folder);

}  // namespace zelmora::forms
