// How long a tile click and a stage load take in the game logic, with a host
// that draws nothing, so only the rules and the file read are measured.
#include <benchmark/benchmark.h>

#include "Game.h"
#include "Module1.h"

namespace {

using namespace zelmora;

class NullHost final : public FormHost {
 public:
  Game* game = nullptr;
  void showModal(Window w) override {
    if (game != nullptr) game->FormLoad(w);
  }
  void showModeless(Window w) override {
    if (game != nullptr) game->FormLoad(w);
  }
  void closeWindow(Window) override {}
  bool isOpen(Window) const override { return true; }
  MsgResult messageBox(std::u16string_view, std::u16string_view, MsgButtons) override { return MsgResult::No; }
  void setText(ControlId, std::u16string_view text) override { benchmark::DoNotOptimize(text.data()); }
  void setTextColour(ControlId, Rgb) override {}
  void setPicture(ControlId id, Picture p) override {
    benchmark::DoNotOptimize(id);
    benchmark::DoNotOptimize(p);
  }
  void setVisible(ControlId, bool) override {}
  void setEnabled(ControlId, bool) override {}
  void setChecked(ControlId, bool) override {}
  void setItems(ControlId, const std::vector<std::u16string>&) override {}
  void setTimerRunning(ControlId, bool) override {}
  void processEvents() override {}
  void waitEvents(std::chrono::milliseconds) override {}
  void setApplicationTitle(std::u16string_view) override {}
  void openHelp(const std::string&) override {}
  void endProgram(int) override {}
};

class DataFolder final : public Platform {
 public:
  bool AnotherInstanceRunning() override { return false; }
  std::string ProgramFolder() override { return ZELMORA_DATA_DIR; }
};

void BM_Click(benchmark::State& state) {
  NullHost host;
  Board board;
  board.Cells.fill(kBlue);
  int tile = 0;
  for (auto _ : state) {
    board.FlipCell(tile, host);
    benchmark::DoNotOptimize(board.IsComplete());
    tile = (tile + 7) % kTileCount;
  }
}
BENCHMARK(BM_Click);

void BM_LoadStage(benchmark::State& state) {
  NullHost host;
  DataFolder platform;
  Module1 module;
  Game game(module, host);
  host.game = &game;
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
    NullHost host;
    DataFolder platform;
    Module1 module;
    benchmark::DoNotOptimize(module.Main(host, platform));
  }
}
BENCHMARK(BM_Startup);

}  // namespace
