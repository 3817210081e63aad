// What start-up needs of the operating system, kept apart so tests need no
// real lock and no real program folder.
#pragma once

#include <string>

namespace zelmora {

class Platform {
 public:
  virtual ~Platform() = default;
  // True when another copy of the game holds the single-instance lock;
  // otherwise this process takes it.
  virtual bool AnotherInstanceRunning() = 0;
  // The folder of the program's own executable; empty when it cannot be
  // known, and the start then ends.
  virtual std::string ProgramFolder() = 0;
};

}  // namespace zelmora
