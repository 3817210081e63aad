// zelmora-stages: writes the shipped stage set, or checks a stage file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "StageFile.h"
#include "StageRules.h"
#include "StageSetGenerator.h"
#include "StageVerifier.h"

namespace {

using namespace zelmora;

// Shared by Usage(), which sends it to stderr, and by --help, which prints it to stdout ahead of
// kHelp.
constexpr std::string_view kUsage =
    "usage: zelmora-stages generate OUT\n"
    "       zelmora-stages verify FILE\n";

constexpr std::string_view kHelp =
    "\n"
    "generate OUT  writes the stage set shipped with Zelmora to OUT (35 records,\n"
    "              4480 bytes); the same bytes on every run.\n"
    "verify FILE   checks a stage file: board values, true minimum click counts,\n"
    "              solutions, passwords, points, ramps and zero padding. Prints\n"
    "              one line per problem, or a one-line summary if there is none.\n"
    "\n"
    "Exit status: 0 success, 1 problems found or a file could not be read or\n"
    "written, 2 wrong usage.\n";

// Returns the exit status for wrong usage, so main can end with "return Usage()".
int Usage() {
  std::cerr << kUsage << "Try 'zelmora-stages --help'.\n";
  return 2;
}

// Gives nullopt when the file cannot be opened. An empty file is not a failure here: it gives an
// empty vector, which goes on to the verifier.
std::optional<std::vector<unsigned char>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first argument keep this line from being parsed as a function
  // declaration.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

int Generate(const std::string& out) {
  const std::vector<unsigned char> bytes = StageSetGenerator().GenerateFile();
  // The generator's own output must pass; refuse to write anything else.
  const auto problems = StageVerifier().Verify(bytes);
  if (!problems.empty()) {
    for (const auto& p : problems) std::cerr << "zelmora-stages: generated " << FormatProblem(p) << '\n';
    return 1;
  }
  // Opening with trunc empties an existing file, so this must stay after the check above: a
  // rejected set leaves the old file at OUT untouched.
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late write error shows up only now. The stream keeps its
  // failed state, so the single test below covers open, write and close.
  file.close();
  if (!file) {
    std::cerr << "zelmora-stages: cannot write '" << out << "': " << std::strerror(errno) << '\n';
    return 1;
  }
  std::cout << "wrote " << kStageCount << " stages (" << bytes.size() << " bytes) to " << out << '\n';
  return 0;
}

int Verify(const std::string& path) {
  // Cleared so that a value left by an earlier call is not reported; if it is still 0 after a
  // failure, the message falls back to "read error".
  errno = 0;
  const auto bytes = ReadFile(path);
  if (!bytes) {
    std::cerr << "zelmora-stages: cannot read '" << path << "': "
              << (errno != 0 ? std::strerror(errno) : "read error") << '\n';
    return 1;
  }
  const auto problems = StageVerifier().Verify(*bytes);
  for (const auto& p : problems) std::cout << FormatProblem(p) << '\n';
  if (!problems.empty()) {
    std::cout << path << ": " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
    return 1;
  }
  // Reached only without problems, so all 35 records are complete and the subspans below stay in
  // range. Stage numbers start at 1 and offsets at 0: with 128-byte records, stage 3 starts at
  // byte 256 and stage 35 at 4352.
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
  // Both commands take exactly one operand, so "generate" alone ends here with status 2, while
  // "foo x" gets as far as the unknown command message.
  if (args.size() != 2) return Usage();
  const std::string path(args[1]);
  if (args[0] == "generate") return Generate(path);
  if (args[0] == "verify") return Verify(path);
  std::cerr << "zelmora-stages: unknown command '" << args[0] << "'\n";
  return Usage();
}
