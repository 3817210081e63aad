// zelmora-stages: writes the shipped stage set, or checks a stage file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DataFile.h"
#include "StageFile.h"
#include "StageRules.h"
#include "StageSetGenerator.h"
#include "StageVerifier.h"

namespace {

using namespace zelmora;

constexpr std::string_view kUsage =
    "usage: zelmora-stages generate OUT\n"
    "       zelmora-stages verify FILE\n";

// Printed straight after kUsage, so the leading newline gives the blank line between them. The
// record count, byte count and exit statuses are typed in as text: a change to kStageCount, the
// record size or a return value below has to be repeated here.
constexpr std::string_view kHelp =
    "\n"
    "generate OUT  writes the stage set shipped with Zelmora to OUT (35 records,\n"
    "              4480 bytes); the same bytes on every run.\n"
    "verify FILE   checks a stage file: board values, true minimum click counts,\n"
    "              solutions, passwords, points, ramps, zero padding and nothing\n"
    "              after the last record. Prints one line per problem, or a\n"
    "              one-line summary if there is none.\n"
    "\n"
    "Both take only a regular file: a folder, a FIFO or a device is refused.\n"
    "\n"
    "Exit status: 0 success, 1 problems found or a file could not be read or\n"
    "written, 2 wrong usage.\n";

// Returns the exit status for wrong usage, so main can end with the result of this call.
int Usage() {
  std::cerr << kUsage << "Try 'zelmora-stages --help'.\n";
  return 2;
}

// A stage file holds 4480 bytes; far more is no stage file, and reading
// it all (a device that never ends) would only exhaust the memory.
constexpr std::size_t kLargestFile = 1024 * 1024;

// One write may take only part of the buffer, so the loop resumes at done: if the first call takes
// 4096 of 4480 bytes, the next one offers the remaining 384. A call interrupted by a signal before
// it wrote anything is repeated. On a negative result errno still holds the reason when this
// returns, and Generate relies on that.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int Generate(const std::string& out) {
  const std::vector<unsigned char> bytes = StageSetGenerator().GenerateFile();
  // The generator's own output must pass; refuse to write anything else.
  const auto problems = StageVerifier().Verify(bytes);
  // Checked before the output is opened, so a failure here leaves an existing file at that path as
  // it was.
  if (!problems.empty()) {
    for (const auto& p : problems) std::cerr << "zelmora-stages: generated " << FormatProblem(p) << '\n';
    return 1;
  }
  // Only ever a regular file: writing to a FIFO would wait for a reader, and
  // to a device do whatever the device does.
  RegularFile file = RegularFile::Open(out, FileAccess::WriteTruncate);
  if (!file.isOpen()) {
    std::cerr << "zelmora-stages: cannot write '" << out << "': "
              << (file.error() == OpenError::NotAFile ? "it is " + DescribeKind(file.kind()) + ", not a regular file"
                                                      : std::string(std::strerror(file.errorNumber())))
              << '\n';
    return 1;
  }
  // From here on this function owns the descriptor and closes it itself, because the result of
  // close is needed below.
  const int fd = file.release();
  const bool written = WriteAll(fd, bytes);
  // Saved at once, since close may overwrite errno and hide why the write failed.
  const int error = errno;
  // close stands first in the condition so that it also runs after a failed write. Its own failure
  // counts as a failed write, because some file systems report a delayed write error only at that
  // point.
  if (::close(fd) != 0 || !written) {
    std::cerr << "zelmora-stages: cannot write '" << out << "': " << std::strerror(written ? errno : error) << '\n';
    return 1;
  }
  std::cout << "wrote " << kStageCount << " stages (" << bytes.size() << " bytes) to " << out << '\n';
  return 0;
}

int Verify(const std::string& path) {
  // A link is followed here: the user names the file to check.
  const DataFile file = ReadDataFile(path, kLargestFile, LastLink::Follow);
  if (!file) {
    std::cerr << "zelmora-stages: cannot read '" << path << "': " << DescribeFailure(file, kLargestFile) << '\n';
    return 1;
  }
  const std::vector<unsigned char>* bytes = &file.bytes;
  const auto problems = StageVerifier().Verify(*bytes);
  // Problems are the result of this command and go to standard output; only a failure to read the
  // file goes to standard error.
  for (const auto& p : problems) std::cout << FormatProblem(p) << '\n';
  if (!problems.empty()) {
    std::cout << path << ": " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
    return 1;
  }
  // Reached only when no problem was found, so all 35 records are present and the subspans below
  // stay in range. Records are 4480 / 35 = 128 bytes apart, so stage 3 starts at byte 256.
  int total = 0;
  for (int n = 1; n <= stage_rules::kPointsTotalStages; ++n) {
    const auto data = std::span(*bytes).subspan(static_cast<std::size_t>(n - 1) * kRecordSize).first<kRecordDataSize>();
    total += DecodeStageRecord(data).Points;
  }
  const auto first = DecodeStageRecord(std::span(*bytes).first<kRecordDataSize>());
  const auto last = DecodeStageRecord(
      std::span(*bytes).subspan((kStageCount - 1) * kRecordSize).first<kRecordDataSize>());
  std::cout << path << ": OK, " << kStageCount << " stages, minimum clicks " << first.MinCount << " to "
            << last.MinCount << ", points " << first.Points << " to " << last.Points << " (stages 1 to "
            << stage_rules::kPointsTotalStages << ": " << total << ")\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage << kHelp;
    return 0;
  }
  // The count is tested before the command name, so a lone "verify" gets the usage text without an
  // unknown command message.
  if (args.size() != 2) return Usage();
  const std::string path(args[1]);
  if (args[0] == "generate") return Generate(path);
  if (args[0] == "verify") return Verify(path);
  std::cerr << "zelmora-stages: unknown command '" << args[0] << "'\n";
  return Usage();
}
