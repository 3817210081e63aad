// One request, one line: "forward", the startup id and the activation token,
// separated by tabs. The running game checks that the peer is the same user
// before it reads anything, and reads at most one short line.
#include "ForwardChannel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

ForwardChannel::~ForwardChannel() {
  while (!peers_.empty()) drop(peers_.begin()->first);
  if (listening_ >= 0) {
    incoming_.reset();
    close(listening_);
    unlink(QFile::encodeName(path_).constData());
  }
}

void ForwardChannel::serve() { QTimer::singleShot(0, this, &ForwardChannel::listen); }

void ForwardChannel::listen() {
  sockaddr_un address;
  if (listening_ >= 0 || !PrivateFolder(folder_) || !Address(path_, address)) return;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  // The game holds the lock, so a socket left here is from a run that crashed.
  unlink(address.sun_path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(address.sun_path, 0600) != 0 ||
      ::listen(fd, 4) != 0) {
    close(fd);
    return;
  }
  listening_ = fd;
  incoming_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(incoming_.get(), &QSocketNotifier::activated, this, &ForwardChannel::accept);
}

void ForwardChannel::accept() {
  int peer;
  while ((peer = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
    // Only the user's own starts, and never more than a few at a time.
    if (!SameUser(peer) || peers_.size() >= kMostPeers) {
      close(peer);
      continue;
    }
    Peer& entry = peers_[peer];
    entry.notifier = std::make_unique<QSocketNotifier>(peer, QSocketNotifier::Read);
    connect(entry.notifier.get(), &QSocketNotifier::activated, this, [this, peer] { read(peer); });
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
  close(peer);
}

bool ForwardChannel::ask() const {
  // Only a socket of the user's own, in a folder only the user can enter.
  struct stat info {};
  sockaddr_un address;
  if (!PrivateFolder(folder_) || !Address(path_, address) || lstat(address.sun_path, &info) != 0 ||
      !S_ISSOCK(info.st_mode) || info.st_uid != geteuid()) {
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const timeval wait{0, 500000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  bool sent = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && SameUser(fd)) {
    const QByteArray request = "forward\t" + Token(qEnvironmentVariable("DESKTOP_STARTUP_ID")).toLatin1() + '\t' +
                               Token(qEnvironmentVariable("XDG_ACTIVATION_TOKEN")).toLatin1() + '\n';
    sent = write(fd, request.constData(), static_cast<std::size_t>(request.size())) == request.size();
  }
  close(fd);
  return sent;
}

}  // namespace zelmora::forms
