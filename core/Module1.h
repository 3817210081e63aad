// The process-wide game state, the start-up routine and the wait of the replay.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "FormHost.h"
#include "StageFile.h"

namespace zelmora {

// What start-up needs of the operating system, kept apart so tests need no
// real lock and no real program folder.
class Platform {
 public:
  virtual ~Platform() = default;
  // True when another copy of the game holds the single-instance lock;
  // otherwise this process takes it.
  virtual bool AnotherInstanceRunning() = 0;
  // The folder of the program's own executable.
  virtual std::string ProgramFolder() = 0;
};

// Counters are 16-bit; they stop at their limits instead of wrapping.
constexpr std::int16_t Sat16(long value) {
  if (value > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  if (value < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(value);
}

std::u16string Decimal(long value);

// Int(minCount x clearFactor), worked out in 32-bit floating point: the most
// clicks a clear in game mode may take.
float ClickLimit(std::int16_t minCount, float clearFactor);

// Passwords[0], shown as the password of stage 1; typing it leads there.
inline constexpr std::u16string_view kNoPassword = u"なし";
// The entry of Passwords that opens the stage select: the one shown after the
// last stage.
inline constexpr std::size_t kSelectPassword = kStageCount;

// Removes leading and trailing spaces (and nothing else): typed passwords and
// the table's entries are compared trimmed.
std::u16string_view TrimSpaces(std::u16string_view text);

class Module1 {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  StageRecord StageRec;
  std::int16_t CurrentStage = 1;
  std::array<std::u16string, kSelectPassword + 1> Passwords;
  bool JumpFlag = false;
  std::int16_t RetryCount = 0;
  float ClearFactor = 3.0f;
  std::int16_t Difficulty = 0;
  bool MinClearFlag = false;
  bool SolutionMode = false;
  bool IqMode = false;
  std::int16_t IqTotal = 0;

  std::string ProgramFolder;
  std::string HelpFile;
  // Set once a stage file problem has ended the program.
  bool Ended = false;

  // The monotonic clock of WaitSeconds; tests replace it.
  Clock Now = [] { return std::chrono::steady_clock::now(); };

  Module1();

  // Start-up. Returns false when the program must end without running its
  // event loop: another instance runs, or the stage file is unusable (after
  // telling the player).
  bool Main(FormHost& host, Platform& platform);

  // A file beside the program.
  std::string InProgramFolder(std::string_view name) const;
  std::string StageFilePath() const;
  // Reads record n into StageRec. A missing, short or unsafe record is told to
  // the player, the program is ended and StageRec is left as it was.
  bool ReadStage(FormHost& host, int n);

  // Waits s seconds on the monotonic clock while the windows stay responsive.
  // Returns false as soon as `keepWaiting` says the wait is no longer wanted.
  bool WaitSeconds(FormHost& host, float s, const std::function<bool()>& keepWaiting = {});
};

}  // namespace zelmora
