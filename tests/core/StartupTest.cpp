// Start-up: the single-instance check, the password table and unusable stage files.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "Cp932.h"
#include "GameFixture.h"

namespace zelmora {
namespace {

using testing::DefaultStages;
using testing::GameTest;
using testing::U16;
using testing::WriteStageFile;

// Every file in the folder with its contents, to prove start-up wrote nothing.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  // Keyed by file name and read as binary, so comparing two snapshots finds a file that was added,
  // removed or changed by a single byte.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Adds nothing to GameTest but its own test suite name; the session and the check for closed
// windows come from there.
class Startup : public GameTest {};

TEST_F(Startup, StateAfterMain) {
  // Two passwords are changed so that the table's offset shows: record n fills entry n, so
  // stages[4], the fifth record, lands in entry 5, and entry 0 is not taken from a record.
  auto stages = DefaultStages();
  stages[0].Password = FitPassword(u"なし");
  stages[4].Password = FitPassword(u"abcd");
  ASSERT_TRUE(Start(stages));
  EXPECT_EQ(host.applicationTitle, u"Zelmora");
  EXPECT_EQ(module.HelpFile, (folder.path() / "zelmora.hlp").string());
  EXPECT_EQ(module.CurrentStage, 1);
  EXPECT_EQ(module.Difficulty, 0);
  EXPECT_EQ(module.ClearFactor, 3.0f);
  EXPECT_FALSE(module.IqMode);
  EXPECT_FALSE(module.SolutionMode);
  EXPECT_FALSE(module.JumpFlag);
  EXPECT_EQ(module.IqTotal, 0);
  EXPECT_EQ(module.Passwords[0], u"なし      ");
  EXPECT_EQ(module.Passwords[5], u"abcd    ");
  EXPECT_EQ(module.Passwords[35], u"pass35  ");
  // Start-up reads through the whole file to build the table, which leaves record 35 in memory
  // until a game loads its stage.
  EXPECT_EQ(module.StageRec.StageNo, 35) << "the last record read";
  EXPECT_EQ(host.shownModeless, std::vector<Window>{Window::StartForm});
  EXPECT_TRUE(host.boxes.empty());
}

// Entry 0 stands for the password before stage 1, so no content of the first record may reach it,
// not even a password equal to it.
TEST_F(Startup, EntryZeroIsNoneWhateverRecordOneHolds) {
  for (const std::u16string_view first : {u"なし", u"abcd", u"", u"pass1"}) {
    SCOPED_TRACE(std::string(first.begin(), first.end()));
    testing::Session s;
    auto stages = DefaultStages();
    stages[0].Password = FitPassword(first);
    ASSERT_TRUE(s.Start(stages));
    EXPECT_EQ(s.module.Passwords[0], u"なし      ");
    EXPECT_EQ(s.module.Passwords[1], FitPassword(first)) << "record 1 fills entry 1";
  }
}

// Main is called directly, because Start would write a stage file first. The order matters: the
// check comes before the title, the folder and the file.
TEST_F(Startup, SecondInstanceEndsBeforeTouchingTheStageFile) {
  platform.running = true;
  // No stage file exists: reading it would show a message.
  EXPECT_FALSE(module.Main(host, platform));
  EXPECT_EQ(platform.folderAsked, 0);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(host.shownModeless.empty());
  EXPECT_TRUE(host.applicationTitle.empty());
}

// An empty folder would turn the stage file's path into a relative one, so start-up has to end
// with code 1 before it reads anything.
TEST_F(Startup, AnUnknownProgramFolderEndsTheStartWithoutLookingInTheCurrentOne) {
  platform.folder.clear();
  EXPECT_FALSE(module.Main(host, platform));
  EXPECT_EQ(host.exitCode, 1);
  EXPECT_TRUE(host.boxes.empty()) << "no stage file was read";
  EXPECT_TRUE(host.shownModeless.empty());
}

// One way to make the stage file unusable, applied to good records before they are written, with
// the part of the message that must name the problem.
struct BadFile {
  const char* name;
  std::function<void(std::vector<StageRecord>&)> spoil;
  std::u16string problem;
  bool write = true;
  // 0 keeps the full length.
  std::size_t truncateTo = 0;
};

TEST_F(Startup, UnusableStageFilesAreToldAndNothingIsWritten) {
  using R = std::vector<StageRecord>;
  // Where a range is checked, the values lie just outside it. A record takes a slot of 128 bytes
  // and uses 118 of them, so cutting at 34 * 128 + 117 = 4469 loses the last used byte of record
  // 35.
  const std::vector<BadFile> cases = {
      {"missing", [](R&) {}, u"が見つからないか、開けません。", false},
      {"empty", [](R& r) { r.clear(); }, u"35 ステージ分のデータがありません（ステージ 1 が読めません）"},
      {"one byte short", [](R&) {}, u"35 ステージ分のデータがありません（ステージ 35 が読めません）", true,
       34 * 128 + 117},
      {"StageNo 0", [](R& r) { r[3].StageNo = 0; }, u"ステージ 4 のステージ番号が 1～36 の範囲にありません。"},
      {"StageNo 37", [](R& r) { r[34].StageNo = 37; }, u"ステージ 35 のステージ番号"},
      {"MinCount -1", [](R& r) { r[9].MinCount = -1; }, u"ステージ 10 の最小カウントが 0～26 の範囲にありません。"},
      {"MinCount 27", [](R& r) { r[0].MinCount = 27; }, u"ステージ 1 の最小カウント"},
      {"solution tile 25", [](R& r) { r[1].Solution[0] = 25; }, u"ステージ 2 の解答に 0～24 の範囲にないタイル番号があります。"},
      {"solution tile -1 within MinCount",
       [](R& r) {
         // Solution entries are checked up to MinCount, so the minimum is raised to 3 to bring the
         // third entry into the checked part.
         r[2].MinCount = 3;
         r[2].Solution[2] = -1;
       },
       u"ステージ 3 の解答"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder dir;
    testing::FakeHost h;
    testing::FakePlatform p;
    p.folder = dir.path().string();
    Module1 m;
    auto stages = DefaultStages();
    c.spoil(stages);
    if (c.write) {
      WriteStageFile(dir.path() / "Stage.dat", stages);
      if (c.truncateTo != 0) std::filesystem::resize_file(dir.path() / "Stage.dat", c.truncateTo);
    }
    const auto before = Snapshot(dir.path());
    EXPECT_FALSE(m.Main(h, p));
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].title, u"Zelmora");
    EXPECT_EQ(h.boxes[0].buttons, MsgButtons::Ok);
    const std::u16string path = Utf8ToUtf16((dir.path() / "Stage.dat").string());
    EXPECT_NE(h.boxes[0].text.find(u"「" + path + u"」"), std::u16string::npos);
    EXPECT_NE(h.boxes[0].text.find(c.problem), std::u16string::npos);
    EXPECT_EQ(h.exitCode, 1);
    EXPECT_TRUE(h.shownModeless.empty());
    // For the missing file both snapshots are empty, which also shows that start-up did not create
    // one.
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(h.touchedClosed, 0);
  }
}

// The other side of the checks: a cell beyond the 25 tiles, a colour that is neither red nor blue,
// a solution entry past MinCount and the highest stage number, 36, must all be accepted.
TEST_F(Startup, ValuesTheGameToleratesStayTolerated) {
  auto stages = DefaultStages();
  stages[0].Cells[25] = 1234;
  stages[1].Cells[6] = 5;
  stages[2].Solution[25] = 99;  // beyond MinCount
  stages[34].StageNo = 36;
  WriteStageFile(folder.path() / "Stage.dat", stages);
  {
    // Trailing bytes of every slot hold anything.
    std::fstream f(folder.path() / "Stage.dat", std::ios::binary | std::ios::in | std::ios::out);
    // The stream lives in a block of its own, so it is closed and its bytes are in the file before
    // Main reads it.
    for (int n = 0; n < kStageCount; ++n) {
      f.seekp(n * 128 + 118);
      f.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10);
    }
  }
  // Called directly, since Start would write the file again over these changes.
  EXPECT_TRUE(module.Main(host, platform));
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(Startup, StageFileRemovedDuringPlayEndsTheGameCleanly) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  ClickSolution();
  ASSERT_EQ(module.CurrentStage, 2);
  std::filesystem::remove(StageFile());
  // Taken before the retry, so the comparison below shows that the failed load brought up no
  // information dialog.
  const int infoDialogs = host.countModals(Window::JyouhouForm);
  game.mainForm.Command3_Click();  // retry reads the file again
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].title, u"Zelmora");
  EXPECT_NE(host.boxes[0].text.find(u"が見つからないか、開けません。"), std::u16string::npos);
  EXPECT_EQ(host.exitCode, 1);
  EXPECT_EQ(host.countModals(Window::JyouhouForm), infoDialogs);
  EXPECT_EQ(module.StageRec.StageNo, 2) << "the record in memory is not replaced by half-read data";
}

struct StandInCase {
  FileKind kind;
  std::u16string told;
};

TEST_F(Startup, SomethingOtherThanAFileInTheStageFilesPlaceIsToldAndEndsTheGame) {
  const std::vector<StandInCase> cases = {
      {FileKind::Directory, u"（フォルダーです）"},
      {FileKind::Fifo, u"（名前付きパイプです）"},
      {FileKind::Device, u"（デバイスです）"},
      {FileKind::Socket, u"（ソケットです）"},
  };
  for (const auto& c : cases) {
    testing::TempFolder dir;
    testing::FakeHost h;
    testing::FakePlatform p;
    p.folder = dir.path().string();
    Module1 m;
    // Declared after dir, so it is destroyed before the folder that holds it.
    const testing::StandIn standIn(c.kind, dir.path() / "Stage.dat");
    SCOPED_TRACE(standIn.name());
    // Starts as true so that the check below passes only if Main ran and returned false.
    bool started = true;
    // Opening a FIFO for reading normally blocks until a writer appears. The second callback frees
    // such a reader, so a wait is reported as a failure and does not hang the tests.
    EXPECT_TRUE(testing::FinishesInTime([&] { started = m.Main(h, p); }, [&] { standIn.release(); }))
        << "start-up waited on the stage file";
    EXPECT_FALSE(started);
    ASSERT_EQ(h.boxes.size(), 1u);
    const std::u16string path = Utf8ToUtf16((dir.path() / "Stage.dat").string());
    EXPECT_EQ(h.boxes[0].text, u"ステージファイル「" + path + u"」は読み込めるファイルではありません" + c.told + u"。");
    EXPECT_EQ(h.boxes[0].title, u"Zelmora");
    EXPECT_EQ(h.boxes[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(h.exitCode, 1) << "the same end as a broken file";
    EXPECT_TRUE(h.shownModeless.empty());
  }
}

// The same as a file removed during play, but here an open that waits would freeze a running game;
// the retry has to refuse the FIFO and keep the record of stage 2.
TEST_F(Startup, AFifoPutInTheStageFilesPlaceDuringPlayEndsTheGameCleanly) {
  ASSERT_TRUE(Start());
  game.startForm.StartGame();
  ClickSolution();
  ASSERT_EQ(module.CurrentStage, 2);
  std::filesystem::remove(StageFile());
  const testing::StandIn fifo(FileKind::Fifo, StageFile());
  const int infoDialogs = host.countModals(Window::JyouhouForm);
  EXPECT_TRUE(testing::FinishesInTime([&] { game.mainForm.Command3_Click(); }, [&] { fifo.release(); }))
      << "the retry waited on the stage file";
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find(u"は読み込めるファイルではありません（名前付きパイプです）。"), std::u16string::npos);
  EXPECT_EQ(host.exitCode, 1);
  EXPECT_EQ(host.countModals(Window::JyouhouForm), infoDialogs);
  EXPECT_EQ(module.StageRec.StageNo, 2);
}

// The file is spoiled after start-up has accepted it. Stage 1 still loads because its own record
// is intact; the 400 is caught when stage 2 is read.
TEST_F(Startup, StageFileSpoiledDuringPlayIsCaughtOnTheNextRead) {
  ASSERT_TRUE(Start());
  auto stages = DefaultStages();
  stages[1].MinCount = 400;
  WriteStageFile(StageFile(), stages);
  game.startForm.StartGame();
  ClickSolution();  // stage 1 clears, stage 2 is read
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find(u"ステージ 2 の最小カウント"), std::u16string::npos);
  EXPECT_EQ(host.exitCode, 1);
  // Still the minimum of a good record: the refused one did not replace it.
  EXPECT_EQ(module.StageRec.MinCount, 1);
}

}  // namespace
}  // namespace zelmora
