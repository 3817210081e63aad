// How long a tile click and a stage load take in the game logic, with a host
// that draws nothing, so only the rules and the file read are measured.
#include <benchmark/benchmark.h>

#include "FakePlatform.h"
#include "Game.h"
#include "Module1.h"
#include "QuietHost.h"

namespace {

using namespace zelmora;
using testing::FakePlatform;
using testing::QuietHost;

void BM_Click(benchmark::State& state) {
  QuietHost host;
  Module1 module;
  MainFormLogic main(module, host);
  main.Cells.Cells.fill(kBlue);
  int tile = 0;
  for (auto _ : state) {
    main.FlipCell(tile);
    benchmark::DoNotOptimize(main.Cells.IsComplete());
    tile = (tile + 7) % kTileCount;
  }
}
BENCHMARK(BM_Click);

void BM_LoadStage(benchmark::State& state) {
  QuietHost host;
  FakePlatform platform(false, ZELMORA_DATA_DIR);
  Module1 module;
  Game game(module, host);
  host.loader = &game;
  if (!module.Main(host, platform)) {
    state.SkipWithError("data/Stage.dat is not readable");
    return;
  }
  module.CurrentStage = 17;
  for (auto _ : state) benchmark::DoNotOptimize(game.mainForm.LoadStage());
}
BENCHMARK(BM_LoadStage);

void BM_Startup(benchmark::State& state) {
  for (auto _ : state) {
    QuietHost host;
    FakePlatform platform(false, ZELMORA_DATA_DIR);
    Module1 module;
    benchmark::DoNotOptimize(module.Main(host, platform));
  }
}
BENCHMARK(BM_Startup);

}  // namespace
