// The process-wide game state, the start-up routine and the wait of the replay.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "FormHost.h"
#include "Passwords.h"
#include "Platform.h"
#include "StageFile.h"

namespace zelmora {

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
