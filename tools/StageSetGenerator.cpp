// Builds the shipped stage set: boards of a chosen minimum, nonsense-word
// passwords and a points ramp, all from fixed seeds.
#include "StageSetGenerator.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "Passwords.h"
#include "StageRules.h"

namespace zelmora {
namespace {

using StagePlan = StageSetGenerator::StagePlan;

constexpr std::array<StagePlan, kStageCount> kPlan{{
    {2, 2},   {2, 2},   {3, 2},   {3, 2},   {4, 2},   {4, 3},   {5, 3},
    {5, 3},   {5, 3},   {6, 3},   {6, 3},   {6, 4},   {7, 4},   {7, 4},
    {7, 4},   {8, 4},   {8, 4},   {8, 5},   {9, 5},   {9, 5},   {9, 5},
    {10, 5},  {10, 5},  {10, 5},  {11, 6},  {11, 6},  {11, 6},  {12, 6},
    {12, 6},  {12, 7},  {13, 7},  {13, 7},  {14, 8},  {14, 8},  {15, 10},
}};

constexpr bool PlanKeepsTheRules() {
  namespace r = stage_rules;
  if (kPlan.front().minCount < r::kFirstMinCountLow || kPlan.front().minCount > r::kFirstMinCountHigh) return false;
  if (kPlan.back().minCount != r::kHardestMinimum) return false;
  int total = 0;
  for (std::size_t i = 0; i < kPlan.size(); ++i) {
    // Every minimum up to 15 exists, so the search below always ends.
    if (kPlan[i].minCount < 1 || kPlan[i].minCount > r::kHardestMinimum) return false;
    if (kPlan[i].points < r::kPointsLow || kPlan[i].points > r::kPointsHigh) return false;
    if (i > 0 && (kPlan[i].minCount < kPlan[i - 1].minCount || kPlan[i].points < kPlan[i - 1].points)) return false;
    if (i < static_cast<std::size_t>(r::kPointsTotalStages)) total += kPlan[i].points;
  }
  return total >= r::kPointsTotalLow && total <= r::kPointsTotalHigh;
}
static_assert(PlanKeepsTheRules());

// SplitMix64 (Steele, Lea and Flood): tiny, and its output is fixed by these
// few lines on every compiler, unlike std::uniform_int_distribution.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform in 0..n-1, by rejecting the uneven top of the range.
  std::uint32_t Below(std::uint32_t n) {
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                std::numeric_limits<std::uint64_t>::max() % n;
    std::uint64_t v = Next();
    while (v >= limit) v = Next();
    return static_cast<std::uint32_t>(v % n);
  }

 private:
  std::uint64_t state_;
};

// Separate streams, so that changing the passwords does not move the boards.
constexpr std::uint64_t kBoardSeed = 0x5A454C4D4F524131u;     // "ZELMORA1"
constexpr std::uint64_t kPasswordSeed = 0x5A454C4D4F524132u;  // "ZELMORA2"

// k distinct tiles, by a partial Fisher-Yates shuffle.
TileMask RandomPresses(SplitMix64& rng, int k) {
  std::array<int, kTileCount> tiles{};
  for (int i = 0; i < kTileCount; ++i) tiles[static_cast<std::size_t>(i)] = i;
  TileMask presses = 0;
  for (int i = 0; i < k; ++i) {
    const auto j = static_cast<std::size_t>(i) + rng.Below(static_cast<std::uint32_t>(kTileCount - i));
    std::swap(tiles[static_cast<std::size_t>(i)], tiles[j]);
    presses |= TileMask{1} << tiles[static_cast<std::size_t>(i)];
  }
  return presses;
}

// A board is A x for a press set x; its minimum is |x| exactly when x is the
// smallest of its four-element coset, which the solver decides. For k = 15
// about one random 15-set in 110 qualifies (29,400 of the C(25, 15) =
// 3,268,760), for k <= 6 every set does, so plain rejection sampling needs
// about 110 tries on average for the hardest stage and fewer for the others.
TileMask FindBoard(const Gf2Solver& solver, SplitMix64& rng, int k, const std::vector<TileMask>& taken) {
  for (;;) {
    const TileMask board = Gf2Solver::Apply(0, RandomPresses(rng, k));
    if (solver.MinimumClicks(board) != k) continue;
    if (std::find(taken.begin(), taken.end(), board) != taken.end()) continue;
    return board;
  }
}

// Consonant-vowel syllables make words one can say and note down; letters that
// read alike in handwriting (c/k, q, x, j, y, w, h) are left out.
std::u16string RandomWord(SplitMix64& rng) {
  constexpr std::string_view kConsonants = "bdfgklmnprstvz";
  constexpr std::string_view kVowels = "aeiou";
  constexpr std::string_view kEndings = "nrslt";
  const int length = stage_rules::kPasswordMinLength +
                     static_cast<int>(rng.Below(stage_rules::kPasswordMaxLength - stage_rules::kPasswordMinLength + 1));
  const auto pick = [&](std::string_view letters) {
    return static_cast<char16_t>(letters[rng.Below(static_cast<std::uint32_t>(letters.size()))]);
  };
  std::u16string word;
  const bool vowelFirst = rng.Below(4) == 0;
  for (int i = 0; i < length; ++i) {
    const bool vowel = (i % 2 == 0) == vowelFirst;
    if (vowel) {
      word.push_back(pick(kVowels));
    } else {
      word.push_back(pick(i == length - 1 ? kEndings : kConsonants));
    }
  }
  return word;
}

std::vector<std::u16string> Passwords() {
  SplitMix64 rng(kPasswordSeed);
  std::vector<std::u16string> words;
  while (words.size() < static_cast<std::size_t>(kStageCount)) {
    std::u16string word = RandomWord(rng);
    if (word == stage_rules::kReplayCode || word == kNoPassword) continue;
    if (std::find(words.begin(), words.end(), word) != words.end()) continue;
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace

const std::array<StagePlan, kStageCount>& StageSetGenerator::Plan() { return kPlan; }

std::vector<StageRecord> StageSetGenerator::Generate() const {
  SplitMix64 rng(kBoardSeed);
  const std::vector<std::u16string> passwords = Passwords();
  std::vector<TileMask> boards;
  std::vector<StageRecord> records;
  for (int n = 1; n <= kStageCount; ++n) {
    const StagePlan& plan = kPlan[static_cast<std::size_t>(n - 1)];
    const TileMask board = FindBoard(solver_, rng, plan.minCount, boards);
    boards.push_back(board);
    const std::vector<int> solution = Gf2Solver::Tiles(*solver_.MinimumSolution(board));

    StageRecord record;
    for (int i = 0; i < kTileCount; ++i) {
      record.Cells[static_cast<std::size_t>(i)] = (board >> i & 1u) != 0 ? std::int16_t{0} : std::int16_t{-1};
    }
    record.Cells[25] = 0;
    record.StageNo = static_cast<std::int16_t>(n);
    record.MinCount = static_cast<std::int16_t>(solution.size());
    record.Password = FitPassword(passwords[static_cast<std::size_t>(n - 1)]);
    record.Points = static_cast<std::int16_t>(plan.points);
    for (std::size_t k = 0; k < solution.size(); ++k) record.Solution[k] = static_cast<std::int16_t>(solution[k]);
    records.push_back(record);
  }
  return records;
}

std::vector<unsigned char> StageSetGenerator::GenerateFile() const {
  std::vector<unsigned char> bytes;
  bytes.reserve(stage_rules::kFileSize);
  for (const StageRecord& record : Generate()) {
    const auto slot = EncodeStageRecord(record);
    bytes.insert(bytes.end(), slot.begin(), slot.end());
  }
  return bytes;
}

}  // namespace zelmora
