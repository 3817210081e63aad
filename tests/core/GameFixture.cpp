/*
 * Builds the surroundings the core tests run in: stage records, a temporary folder, special files
 * in place of ordinary ones, and a game driven through a fake host. Records made by MakeStage go
 * through WriteStageFile into the session's folder, where Session::Start puts them before it runs
 * Main. Start has to come before the clicks, which need the main window open. Clicks call the
 * form's handler directly, and their effect is read back from the state the host keeps.
 */
#include "GameFixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "Board.h"

namespace zelmora::testing {

// Widens each char to one UTF-16 unit without decoding, so it is right for ASCII only.
std::u16string U16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Presses tiles on an all-blue board to get the starting position. A second press undoes the
// first, so the same presses also solve the stage: pressing 0 turns 0, 1 and 5 red, and pressing 0
// again turns them blue. The solution and minCount are stored as given and not checked against the
// presses; the solution must fit in the record's array.
StageRecord MakeStage(int stageNo, const std::vector<int>& presses, int minCount, const std::vector<int>& solution,
                      std::u16string_view password, int points) {
  StageRecord r;
  Board board;
  board.Cells.fill(kBlue);
  // Entry 25 belongs to no tile, so the blue that fill gave it is replaced by 0.
  board.Cells[25] = 0;
  for (int p : presses) board.Flip(p);
  r.Cells = board.Cells;
  r.StageNo = static_cast<std::int16_t>(stageNo);
  r.MinCount = static_cast<std::int16_t>(minCount);
  r.Password = FitPassword(password);
  r.Points = static_cast<std::int16_t>(points);
  for (std::size_t k = 0; k < solution.size(); ++k) r.Solution[k] = static_cast<std::int16_t>(solution[k]);
  return r;
}

std::vector<StageRecord> DefaultStages() {
  std::vector<StageRecord> stages;
  for (int n = 1; n <= kStageCount; ++n) {
    // One press makes and solves each stage. Stage 1 uses tile 0, stage 25 tile 24, and a stage 26
    // starts again at tile 0.
    const int tile = (n - 1) % 25;
    stages.push_back(MakeStage(n, {tile}, 1, {tile}, U16("pass" + std::to_string(n)), 10));
  }
  return stages;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelmora-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so the path is taken from the string only
  // after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Writes the records back to back, so a record's place in the file comes from its place in the
// vector, not from its StageNo.
void WriteStageFile(const std::filesystem::path& file, const std::vector<StageRecord>& stages) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const auto& s : stages) {
    const auto slot = EncodeStageRecord(s);
    out.write(reinterpret_cast<const char*>(slot.data()), static_cast<std::streamsize>(slot.size()));
  }
}

StandIn::StandIn(FileKind kind, const std::filesystem::path& path) : kind_(kind), path_(path) {
  bool made = false;
  switch (kind) {
    case FileKind::Directory:
      made = std::filesystem::create_directory(path);
      break;
    case FileKind::Fifo:
      made = mkfifo(path.c_str(), 0600) == 0;
      break;
    case FileKind::Device:
      // A link serves here because creating a real device node needs privileges; whoever follows
      // it finds a device.
      made = symlink("/dev/null", path.c_str()) == 0;
      break;
    case FileKind::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = path.string();
      // The name needs room for its closing zero too, so one exactly as long as sun_path is
      // already too long.
      if (name.size() >= sizeof(address.sun_path)) break;
      std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
      socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // It is bind that creates the socket's entry in the file system. Closing the descriptor
      // later does not remove that entry.
      made = socket_ >= 0 && bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
      break;
    }
    case FileKind::Regular:
    case FileKind::Link:
    case FileKind::Other:
      break;
  }
  if (!made) throw std::runtime_error(std::string("cannot make a stand-in ") + name() + " at " + path.string());
}

StandIn::~StandIn() {
  if (socket_ >= 0) close(socket_);
}

const char* StandIn::name() const {
  switch (kind_) {
    case FileKind::Directory:
      return "folder";
    case FileKind::Fifo:
      return "FIFO";
    case FileKind::Device:
      return "link to /dev/null";
    case FileKind::Socket:
      return "UNIX socket";
    case FileKind::Regular:
    case FileKind::Link:
    case FileKind::Other:
      break;
  }
  return "other";
}

// Only a FIFO can keep an opener waiting for its other end, so the other kinds need nothing done.
void StandIn::release() const {
  if (kind_ == FileKind::Fifo) OpenBothEnds(path_.string());
}

Session::Session() {
  host.loader = &game;
  // These actions and the clock below capture this, so the session has to stay at one address
  // while they are in use.
  host.okButtons = {
      {Window::JyouhouForm, [this] { game.jyouhouForm.Command1_Click(); }},
      {Window::PassForm, [this] { game.passForm.Command1_Click(); }},
      {Window::About, [this] { game.about.Command1_Click(); }},
  };
  module.Now = [this] { return host.now; };
  platform.folder = folder.path().string();
}

bool Session::Start(const std::vector<StageRecord>& stages) {
  WriteStageFile(folder.path() / "Stage.dat", stages);
  return module.Main(host, platform);
}

void Session::Click(std::initializer_list<int> tiles) { Click(std::vector<int>(tiles)); }

void Session::Click(const std::vector<int>& tiles) {
  // The window is checked before each tile, as an earlier click may have closed it. A failed
  // ASSERT leaves only this function; the calling test goes on.
  for (int t : tiles) {
    ASSERT_TRUE(host.isOpen(Window::MainForm)) << "clicked tile " << t << " with no game window";
    ASSERT_TRUE(host.state({Window::MainForm, Control::Command1, static_cast<std::int16_t>(t)}).visible);
    game.mainForm.Command1_Click(t);
  }
}

void Session::ClickSolution() {
  std::vector<int> tiles;
  // The tiles are copied out before the first click, so the list holds even if the clicks change
  // StageRec. Entries from MinCount on are ignored.
  for (int k = 0; k < module.StageRec.MinCount; ++k) tiles.push_back(module.StageRec.Solution[static_cast<std::size_t>(k)]);
  Click(tiles);
}

Picture Session::TilePicture(int i) const {
  const auto& s = host.state({Window::MainForm, Control::Command1, static_cast<std::int16_t>(i)});
  // A tile that was never given a picture reads as Purple.
  return s.picture.value_or(Picture::Purple);
}

}  // namespace zelmora::testing
