// Plays one fuzzer input through the game's rules with a window host that
// keeps which windows are open and what their controls show, and aborts the
// moment the game breaks one of its rules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FormHost.h"

namespace zelmora::fuzz {

// What a run showed; the seed generator checks its runs against this.
struct PlayRecord {
  // The highest stage loaded onto the board.
  int highestStage = 0;
  // Clear notices (PassForm) shown, and the password line of the last one.
  int clearNotices = 0;
  std::u16string lastNotice;
  // Stage loads: each sets the click counter back to 0.
  int loads = 0;
  int highestClickCount = 0;
  // Waits of the solution replay.
  int replayWaits = 0;
  // The IQ result window: opened, with which total, and counted up to it.
  bool iqResult = false;
  int iqTotal = -1;
  bool iqCountedUp = false;
  std::vector<Window> opened;
  // The title, game or result window open when the run ended.
  std::optional<Window> mainWindowAtEnd;
  std::vector<std::u16string> boxes;
  bool ended = false;
  int exitCode = 0;
  int actions = 0;
};

// Plays one input; a broken rule aborts the process with a message saying
// which.
PlayRecord Play(std::span<const std::uint8_t> input);

}  // namespace zelmora::fuzz
