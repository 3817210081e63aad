/*
 * Checks the limit on open files and guards the stretch in which Qt connects to a display. A
 * DisplayWatch puts HoldBack in the place of Qt's message handler, and both share the queue and
 * the former handler through file-level pointers, so one watch may live at a time.
 */
#include "desktop/StartChecks.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace zelmora::forms {
namespace {

QByteArray Described(const char* name) {
  const QByteArray value = qgetenv(name);
  return QByteArray(name) + (value.isEmpty() ? QByteArrayLiteral(" is not set") : " is \"" + value + '"');
}

// The strings are copied because the context's pointers need last only for the handler's call.
struct HeldMessage {
  QtMsgType type;
  QByteArray file;
  int line;
  QByteArray function;
  QByteArray category;
  QString text;
};

QtMessageHandler before = nullptr;
std::vector<HeldMessage>* held = nullptr;

void HoldBack(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr,
                 "zelmora: cannot open a display (%s, %s); start the game on an X11 or Wayland desktop, or name "
                 "its display in DISPLAY or WAYLAND_DISPLAY\n",
                 Described("DISPLAY").constData(), Described("WAYLAND_DISPLAY").constData());
    std::fflush(stderr);
    // Returning would let Qt abort; _Exit also runs no destructors, so messages held so far are
    // dropped.
    std::_Exit(1);
  }
  held->push_back({type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

bool EnoughFileDescriptors() {
  rlimit limit{};
  // A limit that cannot be read does not stop the start.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
  const auto fewest = static_cast<rlim_t>(kFewestFileDescriptors);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < fewest) {
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= fewest) {
      // With a soft limit of 32, a hard limit of 4096 gives 1024, and one of 512 gives 512.
      limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? fewest : std::min<rlim_t>(limit.rlim_max, 1024);
      if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) return true;
    }
    std::fprintf(stderr, "zelmora: only %llu files may be open at once (ulimit -n); the game needs at least %ld\n",
                 static_cast<unsigned long long>(limit.rlim_cur), kFewestFileDescriptors);
    return false;
  }
  return true;
}

DisplayWatch::DisplayWatch() {
  held = new std::vector<HeldMessage>;
  before = qInstallMessageHandler(HoldBack);
}

DisplayWatch::~DisplayWatch() {
  // Restored first, so that the replay below reaches the former handler and does not append to the
  // list being walked.
  qInstallMessageHandler(before);
  std::vector<HeldMessage>* messages = held;
  held = nullptr;
  for (const HeldMessage& m : *messages) {
    const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                     m.function.isNull() ? nullptr : m.function.constData(),
                                     m.category.isNull() ? nullptr : m.category.constData());
    qt_message_output(m.type, context, m.text);
  }
  delete messages;
}

}  // namespace zelmora::forms
