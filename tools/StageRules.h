// The rules a stage set must keep, shared by the generator and the verifier.
#pragma once

#include <cstddef>
#include <string_view>

#include "BuildSettings.h"
#include "StageFile.h"

namespace zelmora::stage_rules {

// The game reads 118 bytes of each of the 35 records; the last record's 10
// trailing bytes may be missing.
inline constexpr std::size_t kMinFileSize = (kStageCount - 1) * kRecordSize + kRecordDataSize;
inline constexpr std::size_t kFileSize = kStageCount * kRecordSize;

// The largest minimum any 5 x 5 board has; the last stage needs exactly that.
inline constexpr int kHardestMinimum = 15;
// The first stage is gentle.
inline constexpr int kFirstMinCountLow = 1;
inline constexpr int kFirstMinCountHigh = 3;

// Passwords are typed into a masked box: half-width letters and digits only.
inline constexpr int kPasswordMinLength = 4;
inline constexpr int kPasswordMaxLength = kPasswordLength;
// Typed in the password box, it replays the solution (the build's setting).
inline constexpr std::u16string_view kReplayCode = ::zelmora::kReplayCode;

inline constexpr int kPointsLow = 2;
inline constexpr int kPointsHigh = 10;
// The points of stages 1..34 add up to a total in this range.
inline constexpr int kPointsTotalStages = kStageCount - 1;
inline constexpr int kPointsTotalLow = 120;
inline constexpr int kPointsTotalHigh = 160;

}  // namespace zelmora::stage_rules
