// Children of the window tests: this test program again for one test that
// does something risky, or the real game, each under limits of memory and
// processor time so that no regression can take the machine down with it.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zelmora::forms::test {

struct Limits {
  int cpuSeconds = 60;
  int memoryMiB = 2048;
};

// Sets `child` up to run under `limits` with QT_QPA_PLATFORM and the rest of
// this process's environment, plus `extra` ("NAME=value").
void Limit(QProcess& child, const Limits& limits, const QStringList& extra = {});

struct ChildRun {
  bool finished = false;  // within the bound, and not by a signal
  int exitCode = -1;
  QByteArray output;      // standard output
};

// Runs the test `test` of this program in a child with `extra` added to its
// environment and waits at most `waitMs` for it; a child still running then
// is killed.
ChildRun RunTestInChild(const QString& test, const QStringList& extra, const Limits& limits = {},
                        int waitMs = 120000);

// The value of "key value" on a line of `output`, or an empty string.
QByteArray Reported(const QByteArray& output, const QByteArray& key);

// The processor time of process `pid` in clock ticks (user and system), from
// /proc; -1 once it is gone.
long long CpuTicks(qint64 pid);

}  // namespace zelmora::forms::test
