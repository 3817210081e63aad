// Limits that the child sets on itself between fork and exec.
#include "ChildProcess.h"

#include <sys/resource.h>

#include <csignal>

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>

namespace zelmora::forms::test {

void Limit(QProcess& child, const Limits& limits, const QStringList& extra) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves terabytes of address space for its shadow, so
  // the address-space limit cannot bind it; its own resident-memory limit does.
  env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                 QStringLiteral(":hard_rss_limit_mb=%1").arg(limits.memoryMiB));
  const rlim_t memory = RLIM_INFINITY;
#else
  const rlim_t memory = static_cast<rlim_t>(limits.memoryMiB) * 1024 * 1024;
#endif
  for (const QString& pair : extra) {
    const qsizetype equals = pair.indexOf(u'=');
    env.insert(pair.left(equals), pair.mid(equals + 1));
  }
  child.setProcessEnvironment(env);
  const auto cpu = static_cast<rlim_t>(limits.cpuSeconds);
  child.setChildProcessModifier([cpu, memory] {
    // As a desktop starts it, whatever this process was started ignoring.
    for (const int number : {SIGHUP, SIGINT, SIGTERM}) signal(number, SIG_DFL);
    const rlimit time{cpu, cpu};
    setrlimit(RLIMIT_CPU, &time);
    if (memory != RLIM_INFINITY) {
      const rlimit space{memory, memory};
      setrlimit(RLIMIT_AS, &space);
    }
  });
}

ChildRun RunTestInChild(const QString& test, const QStringList& extra, const Limits& limits, int waitMs) {
  QProcess child;
  Limit(child, limits, extra);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
  ChildRun run;
  if (!child.waitForStarted()) return run;
  if (!child.waitForFinished(waitMs)) {
    child.kill();
    child.waitForFinished();
  }
  run.finished = child.exitStatus() == QProcess::NormalExit && child.state() == QProcess::NotRunning;
  run.exitCode = child.exitCode();
  run.output = child.readAllStandardOutput();
  return run;
}

QByteArray Reported(const QByteArray& output, const QByteArray& key) {
  for (const QByteArray& line : output.split('\n')) {
    if (line.startsWith(key + ' ')) return line.mid(key.size() + 1).trimmed();
  }
  return {};
}

long long CpuTicks(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The name in parentheses may hold spaces; the fields after it are fixed.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

}  // namespace zelmora::forms::test
