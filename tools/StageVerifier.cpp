// Each rule below says in its message what the game would do wrong, so that a
// stage author can tell why it matters.
#include "StageVerifier.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "Passwords.h"
#include "StageFile.h"
#include "StageRules.h"

namespace zelmora {
namespace {

namespace r = stage_rules;
using Kind = StageProblem::Kind;

// Control characters become visible escapes, so a stray byte in a password cannot break up a
// message: a tab prints as \x09. Other characters take one, two or three bytes, depending on the
// range the code unit falls in.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // The top five bits go into the first byte and the low six into the second: U+00D7 gives C3
      // 97.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Code page 932 decodes to the Basic Multilingual Plane only; a lone
      // surrogate cannot occur.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      // The middle and low six bits follow the top four: U+306A gives E3 81 AA.
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The quotes show where the text begins and ends, so leading and padding spaces in an untrimmed
// password can be seen.
std::string Quoted(std::u16string_view text) {
  // Appended piece by piece: gcc 12 at -O3 warns falsely on "..." + std::string.
  std::string out(1, '"');
  out += Utf8(text);
  out += '"';
  return out;
}

// Tiles come out in ascending order, so equal masks always read alike: bits 0, 2 and 5 give "0 2
// 5". An empty mask gives "none" rather than a gap in the sentence.
std::string TileList(TileMask tiles) {
  std::string out;
  for (const int t : Gf2Solver::Tiles(tiles)) {
    if (!out.empty()) out += ' ';
    out += std::to_string(t);
  }
  return out.empty() ? "none" : out;
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Spelled out as ranges so that the answer does not depend on the C locale. Bytes of 0x80 and
// above, which double-byte characters start with, are refused.
bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Why a password field is not letters and digits padded with spaces, if it
// is not.
std::optional<std::string> PasswordFormatFault(std::span<const unsigned char> field) {
  // Works on the raw bytes, after dropping the padding on the right: "AB C" followed by spaces
  // shrinks to four bytes and is then refused for the space inside. The first fault found is the
  // one returned.
  std::size_t end = field.size();
  while (end > 0 && field[end - 1] == ' ') --end;
  const auto content = field.first(end);
  // Must come before the search for an inner space, which would also match a leading one and
  // describe it wrongly.
  if (!content.empty() && content.front() == ' ') return "it starts with a space";
  if (std::find(content.begin(), content.end(), ' ') != content.end()) return "it has a space inside";
  const auto bad = std::find_if(content.begin(), content.end(), [](unsigned char c) { return !IsAsciiAlnum(c); });
  if (bad != content.end()) {
    return "byte " + Hex(*bad) + " is not a half-width letter or digit";
  }
  // Only the lower bound needs a test, because the caller passes a field of kPasswordLength bytes,
  // which is also the longest password allowed.
  if (static_cast<int>(content.size()) < r::kPasswordMinLength) {
    return "it has only " + std::to_string(content.size()) + " characters";
  }
  return std::nullopt;
}

// What one record contributes to the checks that span records.
struct Seen {
  std::optional<TileMask> board;  // when the cells are valid
  std::u16string password;        // trimmed
  // Both numbers are kept as the record states them, even when they were reported as wrong.
  int minCount = 0;
  int points = 0;
};

// Runs the rules over the records and appends what it finds to the caller's list. Records must be
// given in ascending order from 1 without gaps, since seen[m] is taken to be record m + 1 and
// seen.back() the record just before. It keeps references to the solver and the list, so both must
// outlive it.
class Checker {
 public:
  Checker(const Gf2Solver& solver, std::vector<StageProblem>& problems) : solver_(solver), problems_(problems) {}

  // The slot must hold at least kRecordDataSize bytes, which first<>() requires; the bytes after
  // them may be missing. A failed rule does not stop the later ones, so one pass reports a
  // record's independent problems together.
  void Record(int n, std::span<const unsigned char> slot, std::vector<Seen>& seen) {
    // Set before any check, because Add stamps each problem with it.
    n_ = n;
    const StageRecord rec = DecodeStageRecord(slot.first<kRecordDataSize>());
    Seen mine;
    mine.minCount = rec.MinCount;
    mine.points = rec.Points;

    if (rec.StageNo != n) {
      Add(Kind::StageNo, "StageNo is " + std::to_string(rec.StageNo) + ", must be " + std::to_string(n) +
                             " (the record number); the stage information dialog shows it and picks the "
                             "password by it");
    }

    if (!MinCountInRange(rec)) {
      Add(Kind::MinCountRange, "MinCount is " + std::to_string(rec.MinCount) + ", must be 0 to " +
                                   std::to_string(rec.Solution.size()) + " (it counts the entries of Solution)");
    }
    mine.board = Board(rec);
    if (rec.Cells[25] != 0) {
      Add(Kind::UnusedCell, "Cells[25] is " + std::to_string(rec.Cells[25]) + ", must be 0 (it is not a tile)");
    }
    if (mine.board) CheckBoard(*mine.board, rec, seen);

    CheckSolution(rec, mine.board);
    CheckTrailingBytes(slot);
    // Takes the raw field besides the decoded record, since the format rule is about bytes while
    // the comparisons use decoded text.
    mine.password = CheckPassword(rec, slot.subspan(kPasswordOffset, kPasswordLength), seen);

    if (rec.Points < r::kPointsLow || rec.Points > r::kPointsHigh) {
      Add(Kind::PointsRange, "Points is " + std::to_string(rec.Points) + ", must be " +
                                 std::to_string(r::kPointsLow) + " to " + std::to_string(r::kPointsHigh));
    }
    // Compares with the previous record only, and equal points are fine. For points 5, 3, 4 the
    // second record is reported but the third is not, as 4 is no less than 3.
    if (!seen.empty() && rec.Points < seen.back().points) {
      Add(Kind::PointsFalling, "Points fall from " + std::to_string(seen.back().points) + " (record " +
                                   std::to_string(n - 1) + ") to " + std::to_string(rec.Points) +
                                   "; a later stage must be worth at least as much");
    }
    // This and the two rules below judge the MinCount written in the record; whether that number
    // is true for the board is settled in CheckBoard.
    if (n == 1 && (rec.MinCount < r::kFirstMinCountLow || rec.MinCount > r::kFirstMinCountHigh)) {
      Add(Kind::FirstMinCount, "MinCount is " + std::to_string(rec.MinCount) + "; the first stage must take " +
                                   std::to_string(r::kFirstMinCountLow) + " to " +
                                   std::to_string(r::kFirstMinCountHigh) + " clicks");
    }
    if (!seen.empty() && rec.MinCount < seen.back().minCount) {
      Add(Kind::MinCountFalling, "MinCount falls from " + std::to_string(seen.back().minCount) + " (record " +
                                     std::to_string(n - 1) + ") to " + std::to_string(rec.MinCount) +
                                     "; a later stage must not take fewer clicks");
    }
    if (n == kStageCount && rec.MinCount != r::kHardestMinimum) {
      Add(Kind::LastMinCount, "MinCount is " + std::to_string(rec.MinCount) + "; the last stage must take " +
                                  std::to_string(r::kHardestMinimum) +
                                  " clicks, the largest minimum a 5 x 5 board has");
    }
    // Added last, so that the duplicate searches above cannot match the record with itself.
    seen.push_back(std::move(mine));
  }

  // Needs at least the first 34 entries of seen. The last stage stays out of the sum: the
  // generator's plan gives 154 for stages 1 to 34, within 120 to 160, while its final 10 points
  // would make 164.
  void PointsTotal(const std::vector<Seen>& seen) {
    // Record number 0 marks a problem of the whole file, which FormatProblem prints as "file".
    n_ = 0;
    int total = 0;
    for (int i = 0; i < r::kPointsTotalStages; ++i) total += seen[static_cast<std::size_t>(i)].points;
    if (total < r::kPointsTotalLow || total > r::kPointsTotalHigh) {
      Add(Kind::PointsTotal, "the points of stages 1 to " + std::to_string(r::kPointsTotalStages) + " add up to " +
                                 std::to_string(total) + ", must be " + std::to_string(r::kPointsTotalLow) +
                                 " to " + std::to_string(r::kPointsTotalHigh));
    }
  }

 private:
  // The upper bound is inclusive because MinCount is a count, not an index. CheckSolution relies
  // on this test before it uses MinCount to index Solution.
  static bool MinCountInRange(const StageRecord& rec) {
    return rec.MinCount >= 0 && rec.MinCount <= static_cast<int>(rec.Solution.size());
  }

  void Add(Kind kind, std::string message) { problems_.push_back({n_, kind, std::move(message)}); }

  // The red tiles, or nothing (after a report) if a tile is neither colour.
  std::optional<TileMask> Board(const StageRecord& rec) {
    TileMask board = 0;
    std::string bad;
    for (int i = 0; i < kTileCount; ++i) {
      const std::int16_t v = rec.Cells[static_cast<std::size_t>(i)];
      if (v == 0) {
        board |= TileMask{1} << i;
      } else if (v != -1) {
        // Bad cells are gathered into one message, so a garbled board yields one problem instead
        // of up to 25.
        bad += (bad.empty() ? "" : ", ") + ("Cells[" + std::to_string(i) + "] is " + std::to_string(v));
      }
    }
    if (!bad.empty()) {
      Add(Kind::CellValue, bad + "; a tile must be -1 (blue) or 0 (red)");
      return std::nullopt;
    }
    return board;
  }

  void CheckBoard(TileMask board, const StageRecord& rec, const std::vector<Seen>& seen) {
    if (board == 0) Add(Kind::BoardSolved, "the board is already solved (all 25 tiles blue)");
    for (std::size_t m = 0; m < seen.size(); ++m) {
      // A record whose cells were invalid holds no board, and an empty optional never equals a
      // mask, so it cannot count as a duplicate.
      if (seen[m].board == board) {
        Add(Kind::BoardDuplicate, "the board is the same as that of record " + std::to_string(m + 1));
        break;
      }
    }
    // Nothing to click on a solved board, so MinCount and Solution say
    // nothing more about it.
    if (board == 0) return;
    const auto best = solver_.MinimumSolution(board);
    // A lone red tile 0 is such a board: it overlaps a null vector of the press matrix in one
    // tile, an odd number.
    if (!best) {
      Add(Kind::BoardUnsolvable, "no sequence of clicks clears the board (red tiles " + TileList(board) + ")");
      return;
    }
    const int minimum = std::popcount(*best);
    // An out-of-range MinCount has already been reported by Record, so it is not reported a second
    // time here.
    if (MinCountInRange(rec) && rec.MinCount != minimum) {
      Add(Kind::MinCountWrong, "MinCount is " + std::to_string(rec.MinCount) + ", but the shortest solution takes " +
                                   std::to_string(minimum) + " clicks (tiles " + TileList(*best) + ")");
    }
  }

  // Replays the first MinCount entries by XOR and expects no red tile to remain: with tiles 0, 1
  // and 5 red, the single click 0 leaves nothing. Any clearing list passes, not just the one
  // MinimumSolution would pick among equally short ones.
  void CheckSolution(const StageRecord& rec, std::optional<TileMask> board) {
    if (!MinCountInRange(rec)) return;
    const auto used = static_cast<std::size_t>(rec.MinCount);
    // Without a valid board the 0 is a mere placeholder; the entries are still checked for range,
    // and the result is not looked at.
    TileMask left = board.value_or(0);
    bool tilesValid = true;
    std::string clicked;
    for (std::size_t k = 0; k < used; ++k) {
      const int tile = rec.Solution[k];
      if (tile < 0 || tile >= kTileCount) {
        Add(Kind::SolutionTile, "Solution[" + std::to_string(k) + "] is " + std::to_string(tile) +
                                    ", not a tile 0 to 24");
        // A replay with a click left out proves nothing, so this holds back the report on
        // uncleared tiles. The loop goes on in order to name each bad entry.
        tilesValid = false;
        continue;
      }
      left ^= Gf2Solver::Press(tile);
      if (!clicked.empty()) clicked += ' ';
      clicked += std::to_string(tile);
    }
    if (board && *board != 0 && tilesValid && left != 0) {
      Add(Kind::SolutionNotClearing, "clicking the Solution (tiles " + (clicked.empty() ? "none" : clicked) +
                                         ") leaves tiles " + TileList(left) + " red");
    }
    // Starts at the first unused entry and reports just the first that is not 0. With MinCount 3
    // that is Solution[3].
    for (std::size_t k = used; k < rec.Solution.size(); ++k) {
      if (rec.Solution[k] != 0) {
        Add(Kind::SolutionPadding, "Solution[" + std::to_string(k) + "] is " + std::to_string(rec.Solution[k]) +
                                       "; the entries after the first MinCount must be 0");
        break;
      }
    }
  }

  void CheckTrailingBytes(std::span<const unsigned char> slot) {
    // Bounded by the slot's real length: a last record cut to 118 bytes has nothing to check here.
    for (std::size_t b = kRecordDataSize; b < slot.size(); ++b) {
      if (slot[b] != 0) {
        Add(Kind::TrailingBytes, "byte " + std::to_string(b) + " of the record is " + Hex(slot[b]) + "; bytes " +
                                     std::to_string(kRecordDataSize) + " to " +
                                     std::to_string(kRecordSize - 1) + " must be 0");
        return;
      }
    }
  }

  // Returns the trimmed password on every path, even after a fault, so that later records can be
  // compared with it. The empty and reserved cases return early, which spares them a second report
  // from the format rule.
  std::u16string CheckPassword(const StageRecord& rec, std::span<const unsigned char> field,
                               const std::vector<Seen>& seen) {
    const std::u16string password(TrimSpaces(rec.Password));
    // The password of record n opens the stage after it, and the last record has no next stage.
    const std::string target = n_ == kStageCount ? "the stage select" : "stage " + std::to_string(n_ + 1);
    if (password.empty()) {
      Add(Kind::PasswordEmpty, "the password is only spaces; the game would show a blank password, and an empty "
                               "password box would lead to " + target);
      return password;
    }
    // The password table is searched before the replay code, and entry 0 of
    // the table is "なし".
    if (password == kNoPassword) {
      Add(Kind::PasswordReserved, "the password " + Quoted(password) +
                                      " is the game's own password of stage 1; typed, it leads to stage 1, "
                                      "never to " + target);
      return password;
    }
    if (password == r::kReplayCode) {
      // The code stays unnamed here: the game never shows it.
      std::string message = "the password is the game's solution-replay code; typed, it would lead to ";
      message += target;
      message += " and the solution replay could no longer be reached";
      Add(Kind::PasswordReserved, message);
      return password;
    }
    // A format fault does not end the checks: a malformed password may also be a duplicate.
    if (const auto fault = PasswordFormatFault(field)) {
      Add(Kind::PasswordFormat, "the password " + Quoted(rec.Password) + " must be " +
                                    std::to_string(r::kPasswordMinLength) + " to " +
                                    std::to_string(r::kPasswordMaxLength) +
                                    " half-width letters or digits, padded on the right with spaces; " + *fault);
    }
    // The first match is the one that counts. If seen[4] matches, that is record 5, whose password
    // leads to stage 6, hence m + 1 and m + 2.
    for (std::size_t m = 0; m < seen.size(); ++m) {
      if (seen[m].password == password) {
        Add(Kind::PasswordDuplicate, "the password " + Quoted(password) + " is also that of record " +
                                         std::to_string(m + 1) + "; typed, it always leads to stage " +
                                         std::to_string(m + 2));
        break;
      }
    }
    return password;
  }

  const Gf2Solver& solver_;
  std::vector<StageProblem>& problems_;
  int n_ = 0;
};

}  // namespace

std::string FormatProblem(const StageProblem& problem) {
  return (problem.record > 0 ? "record " + std::to_string(problem.record) : std::string("file")) + ": " +
         problem.message;
}

// Checks the file's length, then each complete record, then the total. A wrong length does not
// stop the record checks, so a truncated file still gets reports on the records it holds. An empty
// result means that no rule was broken.
std::vector<StageProblem> StageVerifier::Verify(std::span<const unsigned char> file) const {
  std::vector<StageProblem> problems;
  if (file.size() < r::kMinFileSize) {
    problems.push_back({0, Kind::FileTooShort,
                        "the file has " + std::to_string(file.size()) + " bytes; 35 records need at least " +
                            std::to_string(r::kMinFileSize) + " (34 x 128 + 118)"});
  }
  // Lengths from 4470 to 4480 bytes pass both tests, as the last record may lack some or all of
  // its trailing bytes.
  if (file.size() > kStageCount * kRecordSize) {
    const std::size_t extra = file.size() - kStageCount * kRecordSize;
    problems.push_back({0, Kind::FileTooLong,
                        "the file has " + std::to_string(file.size()) + " bytes; " + std::to_string(extra) +
                            (extra == 1 ? " byte follows" : " bytes follow") + " the 35 records (35 x 128 = " +
                            std::to_string(kStageCount * kRecordSize) + "), which the game never reads"});
  }
  // Records whose 118 data bytes are all there; the slot may lack its tail.
  const std::size_t complete =
      file.size() < kRecordDataSize ? 0 : (file.size() - kRecordDataSize) / kRecordSize + 1;
  // A file of 245 bytes holds one complete record and one of 246 holds two, because the second
  // needs 128 + 118. The cap keeps surplus data from being taken for a record 36.
  const int count = static_cast<int>(std::min<std::size_t>(complete, kStageCount));

  Checker checker(solver_, problems);
  std::vector<Seen> seen;
  for (int n = 1; n <= count; ++n) {
    const std::size_t offset = static_cast<std::size_t>(n - 1) * kRecordSize;
    // Only the last record can have a shorter slot: at 4470 bytes its offset is 4352 and 118 bytes
    // remain.
    checker.Record(n, file.subspan(offset, std::min(kRecordSize, file.size() - offset)), seen);
  }
  // With fewer records the sum would be incomplete, and PointsTotal could index past the end of
  // seen.
  if (count == kStageCount) checker.PointsTotal(seen);
  return problems;
}

}  // namespace zelmora
