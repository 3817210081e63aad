// The verifier passes the shipped file and catches each kind of damage.
#include "StageVerifier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "BuildSettings.h"
#include "DataFiles.h"
#include "StageFile.h"

namespace zelmora {
namespace {

using test::Bytes;
using Kind = StageProblem::Kind;

// Takes the shipped stage file as bytes, damages a copy in one chosen way and checks that the
// verifier reports that damage against the right record. The small helpers count records from 1
// and turn a record number and a field offset into a byte index, so with 128-byte records record 5
// starts at byte 512. Damage in memory comes from a table of cases run through StageVerifier
// directly, where the expected record and kind must be among the problems found. Other tests run
// the command line tool on files in a temporary folder and check its exit status and the text it
// prints.
std::size_t At(int record, std::size_t offset) { return static_cast<std::size_t>(record - 1) * kRecordSize + offset; }

std::int16_t Get(const Bytes& b, int record, std::size_t offset) { return GetInt16(b, At(record, offset)); }

// Takes an int so that the tables can pass results of arithmetic such as `Get(...) - 1` or
// `~Get(...)`, which C++ widens to int; the cast brings them back to the 16 bits a field holds.
void Put(Bytes& b, int record, std::size_t offset, int value) {
  PutInt16(b, At(record, offset), static_cast<std::int16_t>(value));
}

// The caller pads with spaces to exactly eight bytes. With another length the assertion records a
// failure and leaves this helper before the copy, so the copy does not read past the view; the
// calling test still runs on.
void PutPassword(Bytes& b, int record, std::string_view eightBytes) {
  ASSERT_EQ(eightBytes.size(), 8u);
  std::memcpy(&b[At(record, kPasswordOffset)], eightBytes.data(), 8);
}

// One line per problem for use in failure messages; an empty list gives an empty text.
std::string Describe(const std::vector<StageProblem>& problems) {
  std::string text;
  for (const auto& p : problems) text += FormatProblem(p) + "\n";
  return text;
}

// Reads the file anew on each call, so a test may change its copy without affecting another. If
// the file cannot be opened, ReadBytes records a failure and returns no bytes.
Bytes Shipped() { return test::ReadBytes(test::kShippedStageDat); }

TEST(StageVerifier, ShippedFileHasNoProblem) {
  const auto problems = StageVerifier().Verify(Shipped());
  EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST(StageVerifier, FileOfTheShortestReadableSizeIsAccepted) {
  Bytes bytes = Shipped();
  // 34 whole records and 118 bytes of the last make 4470 bytes, ten fewer than the full 4480. The
  // FileTooShort case cuts one byte more, to 4469, so the two tests hold the limit from both
  // sides.
  bytes.resize(34 * 128 + 118);
  const auto problems = StageVerifier().Verify(bytes);
  EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST(StageVerifier, CommandExitsZeroOnTheShippedFileAndOneOnADamagedCopy) {
  const test::TestFolder folder;
  // RunStages hands its arguments to a shell as they are, so the path brings its own single
  // quotes.
  ASSERT_EQ(test::RunStages("verify '" + test::kShippedStageDat + "'", folder / "ok.txt"), 0)
      << test::ReadText(folder / "ok.txt");
  EXPECT_NE(test::ReadText(folder / "ok.txt").find(": OK, 35 stages"), std::string::npos);

  Bytes bytes = Shipped();
  // A single wrong field: record 5 now claims to be stage 6, which gives both the record and the
  // two numbers in the message expected below.
  Put(bytes, 5, kStageNoOffset, 6);
  test::WriteBytes(folder / "Stage.dat", bytes);
  EXPECT_EQ(test::RunStages("verify '" + (folder / "Stage.dat").string() + "'", folder / "bad.txt"), 1);
  EXPECT_NE(test::ReadText(folder / "bad.txt").find("record 5: StageNo is 6, must be 5"), std::string::npos)
      << test::ReadText(folder / "bad.txt");

  // Nothing has created this file. A file that cannot be read exits with 1, as a damaged one does,
  // while the wrong usage in the next two runs exits with 2.
  EXPECT_EQ(test::RunStages("verify '" + (folder / "missing.dat").string() + "'", folder / "missing.txt"), 1);
  EXPECT_EQ(test::RunStages("verify", folder / "usage.txt"), 2);
  EXPECT_EQ(test::RunStages("check x", folder / "usage.txt"), 2);
  // The shell redirection empties the file at the start of a run, so this text comes from the last
  // run, the one with the unknown command.
  EXPECT_NE(test::ReadText(folder / "usage.txt").find("usage: zelmora-stages"), std::string::npos);
}

// What the command is pointed at when it is no stage file: it says what it
// found on stderr and exits 1, without waiting on a FIFO, reading a device
// without end or writing through a link.
struct NoStageFile {
  const char* name;
  // The word placed before the quoted path on the command line.
  const char* command;
  // Puts what the command is given in place at `path`.
  void (*scene)(const std::filesystem::path& path);
  // Part of the message to look for; RunStages sends stderr into the same file as stdout, so it is
  // found there.
  const char* said;
};

// The scenes capture nothing, which lets them convert to plain function pointers. The large file
// has 2 << 20 = 2097152 bytes, above the 1048576 named in its message. The target `elsewhere.dat`
// is relative, so it resolves beside the link, inside the test's folder.
const NoStageFile kNoStageFiles[] = {
    {"verify a folder", "verify", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
     "it is a folder, not a regular file"},
    {"verify a FIFO", "verify", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     "it is a FIFO, not a regular file"},
    {"verify a link to /dev/zero", "verify",
     [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
     "it is a device, not a regular file"},
    {"verify a file of 2 MiB", "verify", [](const std::filesystem::path& p) { test::WriteBytes(p, Bytes(2 << 20)); },
     "it holds more than 1048576 bytes"},
    {"verify a missing file", "verify", [](const std::filesystem::path&) {}, "No such file or directory"},
    {"generate into a folder", "generate",
     [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "it is a folder, not a regular file"},
    {"generate into a FIFO", "generate",
     [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is a FIFO, not a regular file"},
    {"generate through a link", "generate",
     [](const std::filesystem::path& p) { std::filesystem::create_symlink("elsewhere.dat", p); },
     "it is a symbolic link, not a regular file"},
};

TEST(StageVerifier, CommandRefusesWhatIsNoStageFile) {
  for (const NoStageFile& c : kNoStageFiles) {
    SCOPED_TRACE(c.name);
    // Made inside the loop because the folder's name depends on the running test alone: its end in
    // one pass clears the path before the next case puts its own scene there.
    const test::TestFolder folder;
    const auto path = folder / "Stage.dat";
    c.scene(path);
    // Bounded: a command that waits or reads without end is stopped, and fails.
    const int status = test::RunStages(std::string(c.command) + " '" + path.string() + "'", folder / "out.txt", 60);
    EXPECT_EQ(status, 1);
    const std::string said = test::ReadText(folder / "out.txt");
    EXPECT_NE(said.find("zelmora-stages: cannot "), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // Matters for the case of the link, whose target would appear here if the command had followed
    // it; in the other cases it holds trivially.
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.dat")) << "written through the link";
  }
}

TEST(StageVerifier, CommandReportsBytesAfterTheLastRecord) {
  const test::TestFolder folder;
  Bytes bytes = Shipped();
  // 35 records of 128 bytes are 4480, so one more byte gives the 4481 in the expected message.
  bytes.push_back(0);
  test::WriteBytes(folder / "Stage.dat", bytes);
  EXPECT_EQ(test::RunStages("verify '" + (folder / "Stage.dat").string() + "'", folder / "out.txt"), 1);
  const std::string said = test::ReadText(folder / "out.txt");
  EXPECT_NE(said.find("file: the file has 4481 bytes; 1 byte follows the 35 records"), std::string::npos) << said;
}

struct Corruption {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits.
  const char* name;
  void (*damage)(Bytes&);
  int record;  // 0: the file as a whole
  Kind kind;
};

// Where a rule compares two records, the later one is expected to be blamed: copying record 9's
// board over record 10's is reported at 10. Cells, solution steps and counts are 16-bit fields,
// hence the factor 2, and index 25 is the first place past the 25 tiles.
const Corruption kCorruptions[] = {
    {"WrongStageNo", [](Bytes& b) { Put(b, 5, kStageNoOffset, 6); }, 5, Kind::StageNo},
    {"CellValueFive", [](Bytes& b) { Put(b, 3, kCellsOffset + 2 * 7, 5); }, 3, Kind::CellValue},
    {"UnusedCellSet", [](Bytes& b) { Put(b, 2, kCellsOffset + 2 * 25, -1); }, 2, Kind::UnusedCell},
    {"TrailingByteSet", [](Bytes& b) { b[At(35, 127)] = 1; }, 35, Kind::TrailingBytes},
    {"BoardSolved", [](Bytes& b) { for (std::size_t i = 0; i < 25; ++i) Put(b, 1, 2 * i, -1); }, 1, Kind::BoardSolved},
    {"BoardUnsolvable", [](Bytes& b) { Put(b, 4, kCellsOffset, ~Get(b, 4, kCellsOffset)); }, 4, Kind::BoardUnsolvable},
    {"BoardRepeated",
     [](Bytes& b) { std::copy_n(&b[At(9, kCellsOffset)], 50, &b[At(10, kCellsOffset)]); }, 10, Kind::BoardDuplicate},
    {"MinCountNotMinimal",
     [](Bytes& b) {
       // Two extra clicks on the same tile still clear the board.
       const int m = Get(b, 7, kMinCountOffset);
       // The old count m is also the index of the first free step. With m = 5, steps 5 and 6 both
       // become tile 3 and the count becomes 7; the two clicks cancel out, so only the claim of a
       // minimum is wrong.
       Put(b, 7, kSolutionOffset + 2 * static_cast<std::size_t>(m), 3);
       Put(b, 7, kSolutionOffset + 2 * static_cast<std::size_t>(m + 1), 3);
       Put(b, 7, kMinCountOffset, m + 2);
     },
     7, Kind::MinCountWrong},
    {"MinCountOutOfRange", [](Bytes& b) { Put(b, 6, kMinCountOffset, 27); }, 6, Kind::MinCountRange},
    {"SolutionNotClearing",
     [](Bytes& b) { Put(b, 12, kSolutionOffset, (Get(b, 12, kSolutionOffset) + 1) % 25); }, 12, Kind::SolutionNotClearing},
    {"SolutionNotATile", [](Bytes& b) { Put(b, 13, kSolutionOffset, 25); }, 13, Kind::SolutionTile},
    {"SolutionPaddingSet", [](Bytes& b) { Put(b, 14, kSolutionOffset + 2 * 25, 3); }, 14, Kind::SolutionPadding},
    {"PasswordRepeated",
     [](Bytes& b) { std::copy_n(&b[At(10, kPasswordOffset)], 8, &b[At(11, kPasswordOffset)]); }, 11, Kind::PasswordDuplicate},
    {"PasswordRepeatedAfterTrimming",
     [](Bytes& b) {
       // Built by append and resize: gcc 12 at -O3 misreads the operator+
       // chain on a moved-from string as an overlapping copy (-Wrestrict).
       const std::string_view stored(reinterpret_cast<const char*>(&b[At(10, kPasswordOffset)]), 8);
       std::string field(1, ' ');
       // Moves the password one place right: "abcd    " becomes " abcd   ". This relies on record
       // 10's password having at most seven characters, since the leading space takes one of the
       // eight places.
       field.append(stored.substr(0, stored.find(' ')));
       field.resize(8, ' ');
       PutPassword(b, 12, field);
     },
     12, Kind::PasswordDuplicate},
    {"PasswordIsReplayCode",
     [](Bytes& b) {
       const std::u16string_view code = kReplayCode;
       // Narrows each UTF-16 unit to one byte, which keeps the code intact as long as it is plain
       // ASCII.
       std::string field(code.begin(), code.end());
       field.resize(8, ' ');
       PutPassword(b, 15, field);
     },
     15, Kind::PasswordReserved},
    {"PasswordIsNashi", [](Bytes& b) { PutPassword(b, 16, "\x82\xC8\x82\xB5    "); }, 16, Kind::PasswordReserved},
    {"PasswordOnlySpaces", [](Bytes& b) { PutPassword(b, 17, "        "); }, 17, Kind::PasswordEmpty},
    {"PasswordTooShort", [](Bytes& b) { PutPassword(b, 18, "abc     "); }, 18, Kind::PasswordFormat},
    {"PasswordWithSymbol", [](Bytes& b) { PutPassword(b, 19, "ab-cd   "); }, 19, Kind::PasswordFormat},
    {"PasswordWithInnerSpace", [](Bytes& b) { PutPassword(b, 20, "ab cd   "); }, 20, Kind::PasswordFormat},
    {"PointsFalling", [](Bytes& b) { Put(b, 21, kPointsOffset, Get(b, 20, kPointsOffset) - 1); }, 21, Kind::PointsFalling},
    {"PointsTooHigh", [](Bytes& b) { Put(b, 35, kPointsOffset, 11); }, 35, Kind::PointsRange},
    {"PointsTooLow", [](Bytes& b) { Put(b, 1, kPointsOffset, 1); }, 1, Kind::PointsRange},
    {"PointsTotalTooHigh", [](Bytes& b) { for (int n = 25; n <= 35; ++n) Put(b, n, kPointsOffset, 10); }, 0,
     Kind::PointsTotal},
    {"MinCountFalling", [](Bytes& b) { Put(b, 22, kMinCountOffset, Get(b, 21, kMinCountOffset) - 1); }, 22,
     Kind::MinCountFalling},
    {"FirstStageTooHard", [](Bytes& b) { Put(b, 1, kMinCountOffset, 4); }, 1, Kind::FirstMinCount},
    {"LastStageTooEasy", [](Bytes& b) { Put(b, 35, kMinCountOffset, 14); }, 35, Kind::LastMinCount},
    {"FileTooShort", [](Bytes& b) { b.resize(34 * 128 + 117); }, 0, Kind::FileTooShort},
    {"OneByteAfterTheLastRecord", [](Bytes& b) { b.push_back(0); }, 0, Kind::FileTooLong},
    {"ARecordAfterTheLastOne", [](Bytes& b) { b.insert(b.end(), b.begin(), b.begin() + 128); }, 0,
     Kind::FileTooLong},
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

class StageVerifierCorruption : public ::testing::TestWithParam<Corruption> {};

TEST_P(StageVerifierCorruption, IsReported) {
  const Corruption& c = GetParam();
  Bytes bytes = Shipped();
  c.damage(bytes);
  const auto problems = StageVerifier().Verify(bytes);
  // Looks for the expected pair among the problems and tolerates others, because one damage can
  // break several rules at once.
  const bool found = std::any_of(problems.begin(), problems.end(), [&](const StageProblem& p) {
    return p.record == c.record && p.kind == c.kind;
  });
  EXPECT_TRUE(found) << "expected a problem of kind " << static_cast<int>(c.kind) << " in record " << c.record
                     << "; got:\n"
                     << Describe(problems);
  for (const auto& p : problems) EXPECT_FALSE(p.message.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, StageVerifierCorruption, ::testing::ValuesIn(kCorruptions),
                         [](const ::testing::TestParamInfo<Corruption>& param) { return param.param.name; });

}  // namespace
}  // namespace zelmora
