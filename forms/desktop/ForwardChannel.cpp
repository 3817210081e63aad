// One request, one line: "forward", the startup id and the activation token,
// separated by tabs. The running game checks that the peer is the same user
// before it reads anything, and reads at most one short line. Nothing can
// starve the channel: a connection that dawdles is closed at its deadline,
// the newest connection takes the place of the oldest when all are taken,
// and accepting rests rather than spins when no file descriptor is left.
#include "desktop/ForwardChannel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

namespace zelmora::forms {
namespace {

constexpr char kSocketName[] = "zelmora.forward";
constexpr qsizetype kLongestRequest = 1024;
constexpr std::size_t kMostPeers = 8;

// A launcher's token is short printable ASCII; anything else is dropped.
QString Token(const QString& text) {
  if (text.size() > 256) return {};
  for (const QChar c : text) {
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7F) return {};
  }
  return text;
}

bool SameUser(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// The address of `path`; false when the path is too long for one.
bool Address(const QString& path, sockaddr_un& address) {
  const QByteArray name = QFile::encodeName(path);
  address = {};
  address.sun_family = AF_UNIX;
  if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  return true;
}

}  // namespace

bool PrivateFolder(const QString& folder) {
  struct stat info {};
  return !folder.isEmpty() && lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

ForwardChannel::ForwardChannel(const QString& folder)
    : folder_(folder), path_(QDir(folder).filePath(QString::fromLatin1(kSocketName))) {}

ForwardChannel::~ForwardChannel() { close(); }

void ForwardChannel::setFolder(const QString& folder) {
  if (listening_ >= 0) return;
  folder_ = folder;
  path_ = QDir(folder).filePath(QString::fromLatin1(kSocketName));
}

void ForwardChannel::close() {
  while (!peers_.empty()) drop(peers_.begin()->first);
  if (listening_ >= 0) {
    incoming_.reset();
    ::close(listening_);
    listening_ = -1;
    unlink(QFile::encodeName(path_).constData());
  }
}

void ForwardChannel::serve() { QTimer::singleShot(0, this, &ForwardChannel::listen); }

void ForwardChannel::listen() {
  sockaddr_un address;
  if (listening_ >= 0 || !PrivateFolder(folder_)) return;
  if (!Address(path_, address)) {
    // The lock guards all the same; only bringing this game forward fails.
    std::fprintf(stderr,
                 "zelmora: the path %s is too long for a socket (%lld bytes, at most %zu); a second start cannot "
                 "bring this game forward\n",
                 QFile::encodeName(path_).constData(), static_cast<long long>(QFile::encodeName(path_).size()),
                 sizeof address.sun_path - 1);
    return;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // The game holds the lock, so a socket left here is from a run that crashed.
  unlink(address.sun_path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(address.sun_path, 0600) != 0 ||
      ::listen(fd, static_cast<int>(2 * kMostPeers)) != 0) {
    ::close(fd);
    return;
  }
  listening_ = fd;
  incoming_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(incoming_.get(), &QSocketNotifier::activated, this, &ForwardChannel::accept);
}

void ForwardChannel::accept() {
  while (true) {
    const int peer = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The waiting connections keep the socket readable: without a rest
        // the notifier would fire again at once, for ever.
        incoming_->setEnabled(false);
        QTimer::singleShot(acceptPause_, this, [this] {
          if (incoming_) incoming_->setEnabled(true);
        });
        emit acceptPaused();
      }
      return;
    }
    // Only the user's own starts.
    if (!SameUser(peer)) {
      ::close(peer);
      continue;
    }
    // Never more than a few at a time; the one that has waited longest
    // gives way, so that idle connections cannot keep a second start out.
    if (peers_.size() >= kMostPeers) {
      const auto oldest = std::min_element(peers_.begin(), peers_.end(), [](const auto& a, const auto& b) {
        return a.second.arrival < b.second.arrival;
      });
      drop(oldest->first);
    }
    Peer& entry = peers_[peer];
    entry.arrival = ++arrivals_;
    entry.notifier = std::make_unique<QSocketNotifier>(peer, QSocketNotifier::Read);
    connect(entry.notifier.get(), &QSocketNotifier::activated, this, [this, peer] { read(peer); });
    entry.deadline = std::make_unique<QTimer>();
    entry.deadline->setSingleShot(true);
    connect(entry.deadline.get(), &QTimer::timeout, this, [this, peer] { drop(peer); });
    entry.deadline->start(peerDeadline_);
  }
}

void ForwardChannel::read(int peer) {
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return;
  QByteArray& line = found->second.line;
  char chunk[256];
  ssize_t got;
  while ((got = ::read(peer, chunk, sizeof chunk)) > 0 && line.size() < kLongestRequest) line.append(chunk, got);
  const bool ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  const qsizetype newline = line.indexOf('\n');
  if (newline < 0 && !ended && line.size() < kLongestRequest) return;
  const QStringList fields = QString::fromLatin1(line.left(newline < 0 ? line.size() : newline)).split(u'\t');
  drop(peer);
  if (fields.value(0) == QLatin1String("forward") && handler_) handler_({Token(fields.value(1)), Token(fields.value(2))});
}

void ForwardChannel::drop(int peer) {
  peers_.erase(peer);
  ::close(peer);
}

namespace {

std::optional<ForwardRequest>& Remembered() {
  static std::optional<ForwardRequest> tokens;
  return tokens;
}

}  // namespace

void RememberLaunchTokens() {
  Remembered() = ForwardRequest{qEnvironmentVariable("DESKTOP_STARTUP_ID"), qEnvironmentVariable("XDG_ACTIVATION_TOKEN")};
}

ForwardRequest LaunchTokens() {
  if (Remembered()) return *Remembered();
  return {qEnvironmentVariable("DESKTOP_STARTUP_ID"), qEnvironmentVariable("XDG_ACTIVATION_TOKEN")};
}

bool ForwardChannel::ask() const {
  // Only a socket of the user's own, in a folder only the user can enter.
  struct stat info {};
  sockaddr_un address;
  if (PrivateFolder(folder_) && !Address(path_, address)) {
    std::fprintf(stderr,
                 "zelmora: the game is already running, but the path %s is too long for a socket (%lld bytes, at "
                 "most %zu), so it cannot be brought forward\n",
                 QFile::encodeName(path_).constData(), static_cast<long long>(QFile::encodeName(path_).size()),
                 sizeof address.sun_path - 1);
    return false;
  }
  if (!PrivateFolder(folder_) || lstat(address.sun_path, &info) != 0 || !S_ISSOCK(info.st_mode) ||
      info.st_uid != geteuid()) {
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A game that never answers (stopped, or its queue full) holds up the
  // connect and the send each at most this long; then this start ends as
  // if it had been heard.
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(askDeadline_).count();
  const timeval wait{static_cast<time_t>(micro / 1000000), static_cast<suseconds_t>(micro % 1000000)};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  bool sent = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && SameUser(fd)) {
    const ForwardRequest launch = LaunchTokens();
    const QByteArray request =
        "forward\t" + Token(launch.startupId).toLatin1() + '\t' + Token(launch.activationToken).toLatin1() + '\n';
    // A game that hangs up must not end this start with SIGPIPE.
    sent = send(fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL) == request.size();
  }
  ::close(fd);
  return sent;
}

}  // namespace zelmora::forms
