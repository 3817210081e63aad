// Fuzzes the stage file: whatever bytes lie on disk, start-up either refuses
// the file with a message or the game plays its first stage and its replay.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Game.h"
#include "Module1.h"
#include "FakePlatform.h"
#include "QuietHost.h"

namespace {

using namespace zelmora;
using testing::FakePlatform;
using testing::QuietHost;

std::string Folder() {
  static const std::string folder = [] {
    // Under the caller's temporary folder, which the test script removes.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zelmora-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FakePlatform platform;
  platform.folder = Folder();
  const std::string file = platform.folder + "/Stage.dat";
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  QuietHost host;
  Module1 module;
  module.Now = [&host] { return host.now; };
  Game game(module, host);
  host.loader = &game;
  if (module.Main(host, platform)) {
    game.startForm.StartGame();
    for (int tile = 0; tile < 25; ++tile) game.mainForm.Command1_Click(tile);
    module.RetryCount = 1;
    module.SolutionMode = true;
    game.mainForm.LoadStage();
    game.passwdForm.ResolvePassword(module.Passwords[35]);
  }
  std::remove(file.c_str());
  return 0;
}
