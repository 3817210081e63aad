// What start-up asks of the operating system, as a test sets it: whether
// another copy runs, and the program folder.
#pragma once

#include <string>
#include <utility>

#include "Platform.h"

namespace zelmora::testing {

class FakePlatform final : public Platform {
 public:
  FakePlatform() = default;
  FakePlatform(bool another, std::string programFolder) : running(another), folder(std::move(programFolder)) {}

  bool running = false;
  std::string folder;
  int folderAsked = 0;
  bool AnotherInstanceRunning() override { return running; }
  std::string ProgramFolder() override {
    ++folderAsked;
    return folder;
  }
};

}  // namespace zelmora::testing
