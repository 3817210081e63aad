// Writes the play fuzzer's seed corpus: real runs on the shipped Stage.dat
// (every stage cleared in both modes, the replay, passwords, retries and
// give-ups, the file changing under the game), each played once here and
// checked to do what its name says.
//   rm -rf tests/fuzz/corpus && build/fuzz/tests/fuzz/play_fuzz_seeds tests/fuzz/corpus
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "Module1.h"
#include "Play.h"
#include "PlayInput.h"
#include "StageFile.h"

namespace {

using namespace zelmora;
using namespace zelmora::fuzz;

// Presses by position, in the lists of PlayFuzz.cpp.
constexpr int kOk = 0;
constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kFrame = 1;
constexpr int kStartGame = 0;
constexpr int kStartIq = 1;
constexpr int kMenuStart = 2;
constexpr int kMenuIq = 3;
constexpr int kTitleQuit = 4;
constexpr int kTitleFrame = 5;
constexpr int kGiveUp = 0;
constexpr int kRetry = 1;
constexpr int kF1 = 2;
constexpr int kF2 = 3;
constexpr int kF4 = 4;
constexpr int kQuit = 5;
constexpr int kHelp = 6;
constexpr int kVersion = 7;
constexpr int kGameFrame = 8;
constexpr int kOptionOk = 3;
constexpr int kOptionFrame = 4;
constexpr int kStartFormTimer = 0;
constexpr int kMainFormTimer = 1;
constexpr int kCountUpTimer = 2;
constexpr int kResultTimer = 3;

const std::array<StageRecord, kStageCount>& Stages() {
  static const auto stages = [] {
    std::array<StageRecord, kStageCount> s;
    const auto file = ShippedStageFile();
    for (std::size_t n = 0; n < s.size(); ++n) {
      s[n] = DecodeStageRecord(file.subspan(n * kRecordSize).first<kRecordDataSize>());
    }
    return s;
  }();
  return stages;
}

const StageRecord& Stage(int n) { return Stages()[static_cast<std::size_t>(n - 1)]; }

int IqTotalOfEveryStage() {
  int total = 0;
  for (int n = 1; n < kStageCount; ++n) total += Stage(n).Points;
  return total;
}

Writer& Solve(Writer& w, int n) {
  const StageRecord& s = Stage(n);
  for (int k = 0; k < s.MinCount; ++k) w.Click(s.Solution[static_cast<std::size_t>(k)]);
  return w;
}

// Stage n from its information dialog to the clear, and the clear notice in
// game mode (none in IQ mode).
Writer& ClearStage(Writer& w, int n, bool iq) {
  w.Press(kOk);
  Solve(w, n);
  if (n == kStageCount) w.Press(kOk);  // all stages cleared
  if (!iq) w.Press(kOk);
  return w;
}

// The IQ result: counted up, a few colour steps, then back to the title.
Writer& IqResult(Writer& w, int total) {
  return w.Ticks(kCountUpTimer, total + 1).Ticks(kResultTimer, 25).Press(kOk);
}

std::vector<std::uint8_t> Ascii(std::string_view text) { return {text.begin(), text.end()}; }

Patch Word(int slot, std::size_t offset, int value) {
  return {static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(offset / 2), static_cast<std::int16_t>(value)};
}

// Replaces the password of record n with bytes (8 of them, as 4 words).
std::vector<Patch> PasswordBytes(int n, std::array<std::uint8_t, 8> bytes) {
  std::vector<Patch> patches;
  for (std::size_t k = 0; k < 8; k += 2) {
    patches.push_back(Word(n - 1, kPasswordOffset + k, bytes[k] | (bytes[k + 1] << 8)));
  }
  return patches;
}

struct Seed {
  std::string name;
  Writer input;
  std::function<bool(const PlayRecord&)> check;
};

bool Saw(const PlayRecord& r, std::u16string_view text) {
  for (const auto& b : r.boxes) {
    if (b.find(text) != std::u16string::npos) return true;
  }
  return false;
}

bool EndsOn(const PlayRecord& r, Window w) { return !r.ended && r.mainWindowAtEnd == w; }

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  const auto add = [&](std::string name, Writer w, std::function<bool(const PlayRecord&)> check) {
    seeds.push_back({std::move(name), std::move(w), std::move(check)});
  };
  const int iqTotal = IqTotalOfEveryStage();

  {
    Writer w;
    w.ShippedFile().Press(kStartGame);
    for (int n = 1; n <= kStageCount; ++n) ClearStage(w, n, false);
    w.Ticks(kStartFormTimer, 19);
    add("game-every-stage", w, [](const PlayRecord& r) {
      return r.clearNotices == kStageCount && r.highestStage == kStageCount && EndsOn(r, Window::StartForm) &&
             r.lastNotice.find(u"ubunima") != std::u16string::npos && Saw(r, u"全てのステージをクリアしました");
    });
  }
  {
    Writer w;
    w.ShippedFile().Press(kStartIq);
    for (int n = 1; n <= kStageCount; ++n) {
      ClearStage(w, n, true);
      if (n % 5 == 0) w.Ticks(kMainFormTimer, 11);
    }
    w.Press(kOk);  // the result is announced
    IqResult(w, iqTotal);
    add("iq-every-stage", w, [iqTotal](const PlayRecord& r) {
      return r.iqResult && r.iqTotal == iqTotal && r.iqCountedUp && r.highestStage == kStageCount &&
             r.clearNotices == 0 && EndsOn(r, Window::StartForm);
    });
  }
  {
    // Penalties for extra clicks and for retries, each rung of both ladders,
    // over diagnoses that end when a stage is worth nothing any more.
    Writer w;
    w.ShippedFile();
    const std::vector<std::array<int, 2>> runs = {{2, 3}, {3, 5}, {4, 7}, {6, 9}, {7, 11}, {7, 13}, {7, 15}, {7, 17}};
    for (std::size_t run = 0; run < runs.size(); ++run) {
      const auto [pairs, retries] = runs[run];
      w.Press(kMenuIq).Press(kOk);
      int stage = 1;
      if (run == 0) {
        w.Burst(24, 1);  // one extra pair on stage 1: 1 of its 2 points off
        Solve(w, 1).Press(kOk).Press(kRetry);
        Solve(w, 2).Press(kOk);  // one retry on stage 2: 1 point off
        stage = 3;
      }
      for (int k = 0; k < pairs; ++k) w.Burst(24, 1);
      for (int k = 0; k < retries; ++k) w.Press(kRetry);
      Solve(w, stage).Press(kOk);
      IqResult(w, run == 0 ? 2 : 0);
    }
    add("iq-penalties", w, [](const PlayRecord& r) {
      return r.iqResult && r.highestStage == 3 && EndsOn(r, Window::StartForm) && r.clearNotices == 0;
    });
  }
  {
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk).Click(7);
    w.Press(kF1).TypeReplayCode(1, 2, Ending::Enter).Press(kYes);
    for (int k = 0; k < 2 * Stage(1).MinCount; ++k) w.Idle(3);
    Solve(w, 1).Press(kOk).Press(kOk);  // set up again without its information dialog, then cleared
    w.Press(kF1).TypeEntry(34, Ending::Enter).Press(kOk);
    w.Press(kF1).TypeReplayCode(0, 0, Ending::OkButton).Press(kYes);
    w.Idle(0);  // a quarter, then the rest of the first wait
    for (int k = 0; k < 2 * Stage(kStageCount).MinCount; ++k) w.Idle(3);
    Solve(w, kStageCount).Press(kOk).Press(kOk);
    const int waits = 2 * Stage(1).MinCount + 2 * Stage(kStageCount).MinCount + 1;
    add("replay", w, [waits](const PlayRecord& r) {
      return r.replayWaits == waits && r.clearNotices == 2 && EndsOn(r, Window::StartForm) &&
             Saw(r, u"答えを見ますか？");
    });
  }
  {
    // During the replay's waits: a declined give-up, the version box, help,
    // a file change and the stage label timer; then a give-up that stops it,
    // a declined replay, and a replay cut short by closing the window.
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk);
    w.Press(kF1).TypeEntry(15, Ending::Enter).Press(kOk);
    w.Press(kF1).TypeReplayCode(3, 3, Ending::Enter).Press(kYes);
    w.Idle(3).Press(kGiveUp).Press(kNo).Idle(1).Press(kVersion).Press(kOk).Press(kHelp).Press(kHelp).Press(kOk);
    w.ChangeFile(FileChange::Shipped).Press(kF1).Click(3).Press(kRetry).Press(kGiveUp).Press(kYes);
    w.Press(kStartGame).Press(kOk).Press(kF1).TypeReplayCode(0, 1, Ending::Enter).Press(kNo);
    Solve(w, 1).Press(kOk).Press(kOk);
    w.Press(kF1).TypeReplayCode(0, 0, Ending::Enter).Press(kYes).Idle(3).Idle(3).Idle(1).Press(kGameFrame);
    add("replay-interrupted", w, [](const PlayRecord& r) {
      return r.ended && r.exitCode == 0 && r.highestStage == 16 && r.clearNotices == 1 &&
             Saw(r, u"本当にギブアップしますか？") && Saw(r, u"ヘルプファイル");
    });
  }
  {
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk);
    for (int k = 0; k < kStageCount; ++k) {
      w.Press(kF1).TypeEntry(k, k % 2 == 0 ? Ending::Enter : Ending::OkButton).Press(kOk);
    }
    w.Press(kF1).TypeEntry(kStageCount, Ending::Enter).Choose(0).Press(kOk).Choose(12).Press(kOk);
    w.Press(kF1).TypeLiteral(Ascii("nothing"), Ending::Enter).Press(kOk);
    for (int v = 0; v < 4; ++v) w.Press(kF1).TypeNearMiss(7, v + 4 * v, Ending::Enter).Press(kOk);
    w.Press(kF1).TypeEntry(3, Ending::Frame);                           // after a miss: nothing is loaded
    w.Press(kF1).TypeEntry(9, Ending::Enter).Press(kOk);                // stage 10
    w.Press(kF1).Press(kFrame).Press(kOk);                              // the last jump loads stage 10 again
    w.Press(kF1).TypeEntry(kStageCount, Ending::Enter).Press(kFrame);   // the select closed: nothing
    w.Press(kF1).Press(kOk).Press(kOk);                                 // nothing typed
    w.Press(kF1).TypeLiteral(Ascii("ab\b\b gito \r junk"), Ending::Enter).Press(kOk);  // stage 20
    w.Press(kF1).TypeLiteral({{0x80, 0x81, 0x82, 0x8C, 0x8D, 0x8E, 0x09}}, Ending::OkButton).Press(kOk);
    add("passwords", w, [](const PlayRecord& r) {
      return r.highestStage == kStageCount && Saw(r, u"見つかりません。") && Saw(r, u"ちゃんと入力しろよっ！！") &&
             EndsOn(r, Window::MainForm);
    });
  }
  {
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk);
    w.Press(kF4).Press(2).Press(kOptionOk).Press(kOk);  // difficulty 3
    w.Press(kF2).Press(kFrame);
    w.Burst(0, 1);
    Solve(w, 1).Press(kOk).Press(kOk);  // over the limit: the stage again, with its information
    w.Click(5).Press(kRetry);
    Solve(w, 1).Press(kOk).Press(kOk);
    w.Press(kF4).Press(1).Press(kOptionFrame).Press(kF2).Press(kOk);  // difficulty 2, kept
    w.Press(kF4).Press(0).Press(kOptionOk).Press(kOk);
    w.Press(kGiveUp).Press(kNo).Press(kGiveUp).Press(kYes);
    w.Press(kStartIq).Press(kOk).Ticks(kMainFormTimer, 30).Press(kF1).Press(kF4).Press(kGiveUp).Press(kYes).Press(kOk);
    IqResult(w, 0);
    w.Press(kMenuStart).Press(kOk).Press(kQuit).Press(kNo).Press(kHelp).Press(kHelp).Press(kOk);
    w.Press(kVersion).Press(kOk).Press(kVersion).Press(kFrame).Press(kQuit).Press(kYes);
    add("difficulty-retry-give-up", w, [](const PlayRecord& r) {
      return r.ended && r.exitCode == 0 && r.iqResult && Saw(r, u"おしいっ") && Saw(r, u"終了しますか？");
    });
  }
  {
    // Far more clicks than the click counter holds.
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk).Burst(24, 0xFF).Click(24).Click(24);
    Solve(w, 1).Press(kOk).Press(kOk);
    add("clicks-overflow", w, [](const PlayRecord& r) {
      return r.highestClickCount == 32767 && Saw(r, u"おしいっ") && EndsOn(r, Window::MainForm);
    });
  }
  {
    // The title's colour cycle runs past the end of its 16-bit counter.
    Writer w;
    w.ShippedFile().Ticks(kStartFormTimer, 32768 + 19).Press(kStartIq).Press(kOk).Ticks(kMainFormTimer, 5000);
    add("ticks-overflow", w, [](const PlayRecord& r) { return EndsOn(r, Window::MainForm); });
  }
  {
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kFrame);  // the stage information closed through its frame
    Solve(w, 1).Press(kFrame).Press(kOk);             // and the clear notice
    w.Press(kF4).Press(kOptionFrame).Press(kF1).TypeEntry(kStageCount, Ending::Enter).Press(kFrame);
    w.Press(kVersion).Press(kFrame).Press(kGiveUp).Press(kYes).Press(kMenuIq).Press(kOk).Press(kGiveUp).Press(kYes);
    w.Press(kOk).Ticks(kCountUpTimer, 3).Press(kFrame);
    add("frames", w, [](const PlayRecord& r) { return r.ended && r.exitCode == 0 && r.iqResult; });
  }
  {
    Writer w;
    w.ShippedFile().Ticks(kStartFormTimer, 7).Press(kTitleQuit);
    add("title-quit", w, [](const PlayRecord& r) { return r.ended && r.exitCode == 0 && r.boxes.empty(); });
  }
  {
    Writer w;
    w.ShippedFile().Press(kTitleFrame);
    add("title-frame", w, [](const PlayRecord& r) { return r.ended && r.exitCode == 0; });
  }
  {
    // The file vanishes between two stages, while the clear notice is up.
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk);
    Solve(w, 1).ChangeFile(FileChange::Vanish).Press(kOk).Press(kOk);
    add("file-vanishes", w, [](const PlayRecord& r) { return r.ended && r.exitCode == 1 && r.clearNotices == 1; });
  }
  {
    // Stages swapped, patched and put back under a running game, then a
    // folder where the file was.
    const std::uint8_t swap[] = {1, 2};
    const std::uint8_t cell[] = {1, 0, 5, 0};  // record 2, tile 0 holds 5
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk);
    Solve(w, 1).ChangeFile(FileChange::Swap, swap).Press(kOk).Press(kOk);
    Solve(w, 3).ChangeFile(FileChange::Restore).Press(kOk).Press(kOk);  // stage 3 was record 2's place
    w.ChangeFile(FileChange::Patch, cell).Press(kF1).TypeEntry(1, Ending::Enter).Press(kOk).Click(0).Click(5);
    w.ChangeFile(FileChange::Empty).ChangeFile(FileChange::Shipped).Press(kRetry);
    w.ChangeFile(FileChange::Directory).Press(kRetry).Press(kOk);
    add("file-changes", w, [](const PlayRecord& r) {
      return r.ended && r.exitCode == 1 && r.clearNotices == 2 && r.highestStage == 3;
    });
  }
  {
    const std::uint8_t cut[] = {5};
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk);
    Solve(w, 1).ChangeFile(FileChange::Cut, cut).Press(kOk).Press(kOk);
    add("file-cut", w, [](const PlayRecord& r) { return r.ended && r.exitCode == 1 && r.clearNotices == 1; });
  }
  {
    const std::uint8_t stageNo[] = {1, kStageNoOffset / 2, 99, 0};
    Writer w;
    w.ShippedFile().Press(kStartGame).Press(kOk);
    Solve(w, 1).ChangeFile(FileChange::Patch, stageNo).Press(kOk).Press(kOk);
    add("file-bad-record", w, [](const PlayRecord& r) { return r.ended && r.exitCode == 1 && Saw(r, u"ステージ番号"); });
  }

  // Start-up with files the game cannot use.
  const auto failsWith = [](std::u16string text) {
    return [text](const PlayRecord& r) {
      return r.ended && r.exitCode == 1 && r.opened.empty() && r.boxes.size() == 1 && Saw(r, text);
    };
  };
  add("start-no-file", Writer().NoFile().Press(kOk), failsWith(u"Stage.dat"));
  add("start-empty-file", Writer().RawFile({}).Press(kOk), failsWith(u"ステージ 1 "));
  add("start-short-file", Writer().ShippedFile({}, 13).Press(kOk), failsWith(u"ステージ 35 "));
  add("start-bad-stage-number", Writer().ShippedFile({Word(6, kStageNoOffset, 37)}).Press(kOk),
      failsWith(u"ステージ 7 のステージ番号"));
  add("start-bad-min-count", Writer().ShippedFile({Word(9, kMinCountOffset, 27)}).Press(kOk),
      failsWith(u"最小カウント"));
  add("start-bad-solution", Writer().ShippedFile({Word(20, kSolutionOffset + 4, 25)}).Press(kOk),
      failsWith(u"タイル番号"));
  add("start-another-copy", Writer().AnotherInstance(),
      [](const PlayRecord& r) { return r.opened.empty() && r.boxes.empty() && r.actions == 0; });
  {
    // The whole shipped file given raw, then the first stage.
    const auto shipped = ShippedStageFile();
    Writer w;
    w.RawFile(shipped).Press(kStartGame);
    ClearStage(w, 1, false).Press(kOk);
    add("start-raw-file", w, [](const PlayRecord& r) { return r.clearNotices == 1 && r.highestStage == 2; });
  }
  {
    // Passwords that are not plain letters: double-byte characters, bytes
    // that are no code page 932 at all, a lead byte cut off at the end, and
    // spaces only; each typed as the table holds it. Stage 1 has tiles that
    // are neither blue nor red.
    std::vector<Patch> patches = PasswordBytes(3, {0x83, 0x51, 0x81, 0x5B, 0x83, 0x80, 0x82, 0xA0});
    for (const Patch& p : PasswordBytes(4, {'a', 0xFF, 0xA0, 'b', 0x80, 'c', 'd', 0x82})) patches.push_back(p);
    for (const Patch& p : PasswordBytes(5, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '})) patches.push_back(p);
    patches.push_back(Word(0, 2 * 12, 5));
    patches.push_back(Word(0, 2 * 13, -7));
    Writer w;
    w.ShippedFile(patches).Press(kStartGame).Press(kOk).Click(12).Click(13).Press(kRetry);
    for (int entry : {3, 4, 5}) w.Press(kF1).TypeEntry(entry, Ending::Enter).Press(kOk);
    w.Press(kF1).TypeLiteral({{0x80, 0x81}}, Ending::Enter).Press(kOk);
    add("start-odd-file", w, [](const PlayRecord& r) { return r.highestStage == 6 && EndsOn(r, Window::MainForm); });
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::error_code made;
  std::filesystem::create_directories(argv[1], made);
  int failed = 0;
  for (const Seed& seed : Seeds()) {
    const PlayRecord record = Play(seed.input.bytes());
    if (!seed.check(record)) {
      std::fprintf(stderr, "seed %s does not play as it should (stage %d, %d notices, %d waits, %d actions)\n",
                   seed.name.c_str(), record.highestStage, record.clearNotices, record.replayWaits, record.actions);
      ++failed;
      continue;
    }
    const std::string path = std::string(argv[1]) + "/" + seed.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.input.bytes().data()),
              static_cast<std::streamsize>(seed.input.bytes().size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return failed == 0 ? 0 : 1;
}
