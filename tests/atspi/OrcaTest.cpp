// A blind player's run, heard through the screen reader itself: Orca runs
// on the session's accessibility bus with no sound device and writes what it
// says to its debug file; the game is played with the keyboard alone, and
// each step is checked by what Orca said for it. The checks are on meaning
// (a colour, a count, a caption's value, said once), not on the reader's
// wording, so that Orca 43 and Orca 48 both answer them.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Board.h"
#include "Client.h"
#include "Keyboard.h"
#include "Session.h"

namespace zelmora::atspi_test {
extern std::string g_noBus;

namespace {

constexpr std::uint32_t kReturn = 0xFF0D;
constexpr std::uint32_t kSpace = 0x20;
constexpr std::uint32_t kEscape = 0xFF1B;
constexpr std::uint32_t kLeft = 0xFF51;
constexpr std::uint32_t kUp = 0xFF52;
constexpr std::uint32_t kRight = 0xFF53;
constexpr std::uint32_t kDown = 0xFF54;
constexpr std::uint32_t kKeypadEnter = 0xFF8D;
constexpr std::uint32_t kF1 = 0xFFBE;
constexpr std::uint32_t kF4 = 0xFFC1;
constexpr std::uint32_t kShift = 0xFFE1;
constexpr std::uint32_t kAlt = 0xFFE9;
constexpr std::uint32_t kM = 0x6D;
constexpr std::uint32_t kN = 0x6E;
constexpr std::uint32_t kY = 0x79;

std::size_t Count(const std::vector<std::string>& said, const std::string& words) {
  std::size_t n = 0;
  for (const std::string& line : said) {
    for (std::size_t at = line.find(words); at != std::string::npos; at = line.find(words, at + words.size())) ++n;
  }
  return n;
}

std::string Joined(const std::vector<std::string>& said) {
  std::string all;
  for (const std::string& line : said) all += "  \"" + line + "\"\n";
  return all;
}

// Orca, started for one test with a home of its own: its speech server
// writes to ALSA's null device, and its debug file is written line by line.
class Orca {
 public:
  Orca() {
    if (!home_.isValid()) {
      problem_ = "no folder for the reader's home";
      return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("orca"));
    if (program.isEmpty()) {
      problem_ = "Orca is not installed (Debian: orca speech-dispatcher)";
      return;
    }
    const QString home = home_.path();
    const QString config = home + QStringLiteral("/config/speech-dispatcher");
    QDir().mkpath(config + QStringLiteral("/modules"));
    QDir().mkpath(home + QStringLiteral("/prefs"));
    QDir().mkpath(home + QStringLiteral("/run"));
    ::chmod(QFile::encodeName(home + QStringLiteral("/run")).constData(), 0700);
    // Without a sound device the speech server would hang the reader.
    QFile::copy(QStringLiteral("/etc/speech-dispatcher/speechd.conf"), config + QStringLiteral("/speechd.conf"));
    QFile::setPermissions(config + QStringLiteral("/speechd.conf"), QFile::ReadOwner | QFile::WriteOwner);
    for (const QString& module : QDir(QStringLiteral("/etc/speech-dispatcher/modules")).entryList(QDir::Files)) {
      QFile::copy(QStringLiteral("/etc/speech-dispatcher/modules/") + module, config + QStringLiteral("/modules/") + module);
    }
    std::ofstream(QFile::encodeName(config + QStringLiteral("/speechd.conf")).toStdString(), std::ios::app)
        << "\nAudioOutputMethod \"alsa\"\n";
    std::ofstream(QFile::encodeName(home + QStringLiteral("/.asoundrc")).toStdString()) << "pcm.!default { type null }\n";
    std::ofstream(QFile::encodeName(home + QStringLiteral("/prefs/orca-customizations.py")).toStdString())
        << "from orca import debug\n"
           "if debug.debugFile is not None:\n"
           "    debug.debugFile.reconfigure(line_buffering=True)\n";
    log_ = home + QStringLiteral("/orca.log");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // The reader is a Python program: the sanitizers' settings are the game's.
    environment.remove(QStringLiteral("ASAN_OPTIONS"));
    environment.remove(QStringLiteral("LSAN_OPTIONS"));
    environment.remove(QStringLiteral("UBSAN_OPTIONS"));
    orca_.setProcessEnvironment(environment);
    orca_.setProcessChannelMode(QProcess::MergedChannels);
    orca_.setStandardOutputFile(home + QStringLiteral("/orca.out"));
    // Orca will not start beside another Orca of the same user (the
    // machine's own reader, or another run's): it looks for one among all
    // the user's processes. In a process namespace of its own it sees only
    // itself and the speech server it starts, which end with it.
    const QStringList arguments = {QStringLiteral("-u"), home + QStringLiteral("/prefs"),
                                   QStringLiteral("--debug-file=") + log_};
    alone_ = OwnProcessSpace();
    if (alone_.isEmpty()) {
      orca_.start(program, arguments);
    } else {
      orca_.start(alone_.first(), alone_.mid(1) + QStringList{program} + arguments);
    }
    if (!orca_.waitForStarted()) {
      problem_ = "Orca did not start: " + orca_.errorString().toStdString();
      return;
    }
    WaitFor([&] { return !said().empty() || orca_.state() == QProcess::NotRunning; }, std::chrono::seconds(90));
    if (orca_.state() == QProcess::NotRunning) {
      problem_ = "Orca ended as it started; its output:\n" + tail();
      if (alone_.isEmpty()) {
        problem_ +=
            "\n(Orca refuses to start while another Orca of this user runs on the machine, on any display or "
            "in a chroot, and this system gives the test no process namespace of its own to run it in: "
            "stop the other Orca first.)";
      }
    } else if (said().empty()) {
      problem_ = "Orca started but said nothing in 90 s; the end of its output:\n" + tail();
    }
  }

  ~Orca() {
    if (orca_.state() == QProcess::NotRunning) return;
    if (alone_.isEmpty()) orca_.terminate();
    // (In a namespace of its own, Orca is the namespace's first process,
    // which a plain request to end does not reach; the namespace ends with
    // the command that made it.)
    if (!alone_.isEmpty() || !orca_.waitForFinished(10000)) {
      orca_.kill();
      orca_.waitForFinished();
    }
  }
  Orca(const Orca&) = delete;
  Orca& operator=(const Orca&) = delete;

  const std::string& problem() const { return problem_; }

  // Everything Orca has said so far, one utterance a line.
  std::vector<std::string> said() const {
    std::vector<std::string> lines;
    std::ifstream in(QFile::encodeName(log_).toStdString());
    const std::string marker = "SPEECH OUTPUT: '";
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(marker);
      if (at == std::string::npos) continue;
      const std::size_t start = at + marker.size();
      std::size_t end = line.find("'{", start);
      if (end == std::string::npos) end = line.find("' {", start);
      if (end == std::string::npos) end = line.rfind('\'');
      if (end == std::string::npos || end < start) continue;
      lines.push_back(line.substr(start, end - start));
    }
    return lines;
  }

  void keepLog(const QString& file) const {
    QFile::remove(file);
    QFile::copy(log_, file);
  }

  std::string tail() const {
    QFile out(home_.path() + QStringLiteral("/orca.out"));
    if (!out.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = out.readAll();
    return all.right(2000).toStdString();
  }

 private:
  // The command that starts a program in a process namespace of its own,
  // with /proc showing that namespace alone; empty where the system makes
  // none (no util-linux, or no right to: a user namespace is not made in a
  // chroot, and a plain one needs root).
  static QStringList OwnProcessSpace() {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) return {};
    const QStringList space = {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                               QStringLiteral("--kill-child")};
    for (const QStringList& user : {QStringList{QStringLiteral("--user"), QStringLiteral("--map-current-user")},
                                    QStringList{}}) {
      QProcess probe;
      probe.start(unshare, user + space + QStringList{QStringLiteral("true")});
      if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
        return QStringList{unshare} + user + space;
      }
    }
    return {};
  }

  QTemporaryDir home_;
  QString log_;
  QStringList alone_;
  QProcess orca_;
  std::string problem_;
};

// One step of the run: keys pressed, and what Orca said from then until
// the words the step waits for (and a moment's worth of reading after
// them: until the reader has said the words of the step's key echo of the
// next step, so that a word said twice is caught).
class Player {
 public:
  explicit Player(Orca& orca) : orca_(orca) {}

  // Waits until Orca has said `words` since the last step began; the
  // utterances since then.
  std::vector<std::string> until(const std::string& words, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    std::vector<std::string> since;
    const bool heard = WaitFor(
        [&] {
          since = sinceStep();
          return Count(since, words) > 0;
        },
        bound);
    EXPECT_TRUE(heard) << "Orca did not say \"" << words << "\"; it said:\n" << Joined(since);
    return since;
  }

  // Presses keys (a chord when several), starting a new step.
  void press(std::initializer_list<std::uint32_t> chord) {
    begin();
    if (chord.size() == 1) {
      ASSERT_TRUE(PressKey(*chord.begin())) << "no keyboard on the display";
    } else {
      ASSERT_TRUE(PressChord(std::vector<std::uint32_t>(chord))) << "no keyboard on the display";
    }
  }

  // Types plain ASCII text, a key at a time (a capital with Shift).
  void type(const std::string& text) {
    begin();
    for (const char c : text) {
      const auto symbol = static_cast<std::uint32_t>(static_cast<unsigned char>(c));
      if (c >= 'A' && c <= 'Z') {
        ASSERT_TRUE(PressChord({kShift, symbol + 0x20})) << "no keyboard on the display";
      } else {
        ASSERT_TRUE(PressKey(symbol)) << "no keyboard on the display";
      }
    }
  }

  // Alt held while a letter is typed, as a player opens a menu: Orca hears
  // Alt first, and only then the letter.
  void alt(std::uint32_t letter) {
    begin();
    ASSERT_TRUE(HoldKey(kAlt, true));
    until("alt");
    ASSERT_TRUE(PressKey(letter));
    ASSERT_TRUE(HoldKey(kAlt, false));
  }

  // What Orca said since the step began.
  std::vector<std::string> sinceStep() const {
    std::vector<std::string> all = orca_.said();
    if (all.size() < from_) return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(from_), all.end()};
  }

 private:
  void begin() { from_ = orca_.said().size(); }

  Orca& orca_;
  std::size_t from_ = 0;
};

class BlindRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!g_noBus.empty()) GTEST_SKIP() << g_noBus;
    orca_ = std::make_unique<Orca>();
    if (!orca_->problem().empty()) {
      if (std::getenv("ZELMORA_REQUIRE_DESKTOP")) FAIL() << orca_->problem();
      GTEST_SKIP() << orca_->problem();
    }
    events_ = std::make_unique<Events>(ListenedEvents());
    session_ = std::make_unique<Session>(*events_);
    ASSERT_TRUE(session_->problem().empty()) << session_->problem();
    player_ = std::make_unique<Player>(*orca_);
    // The start window, as Orca finds the game.
    player_->until("ゲームスタート", std::chrono::seconds(60));
  }
  void TearDown() override {
    // The transcript of the run, for the log of a failed run and for anyone
    // who wants to hear it.
    if (orca_ && orca_->problem().empty()) {
      std::string all;
      for (const std::string& line : orca_->said()) all += "  " + line + "\n";
      if (HasFailure() || std::getenv("ZELMORA_ORCA_TRANSCRIPT")) std::fprintf(stderr, "Orca said:\n%s", all.c_str());
      // ZELMORA_ORCA_LOG=FILE keeps the reader's whole debug file.
      if (const char* keep = std::getenv("ZELMORA_ORCA_LOG")) orca_->keepLog(QString::fromLocal8Bit(keep));
    }
    player_.reset();
    session_.reset();
    events_.reset();
    orca_.reset();
  }

  Player& p() { return *player_; }

  // The tile the focus is on, moved to `target` with the arrow keys; each
  // move says the one tile the focus reaches, and no other.
  void moveTo(int& at, int target) {
    while (at != target) {
      const int row = TileRow(at);
      const int column = TileColumn(at);
      int next = at;
      std::uint32_t key = 0;
      if (TileRow(target) > row) {
        key = kDown, next = TileAt(row + 1, column);
      } else if (TileRow(target) < row) {
        key = kUp, next = TileAt(row - 1, column);
      } else if (TileColumn(target) > column) {
        key = kRight, next = TileAt(row, column + 1);
      } else {
        key = kLeft, next = TileAt(row, column - 1);
      }
      p().press({key});
      const std::vector<std::string> said = p().until(TilePlace(next));
      EXPECT_EQ(Count(said, "行目"), 1u) << "moving to " << TilePlace(next) << "Orca read other tiles too:\n"
                                          << Joined(said);
      at = next;
    }
  }

  // Tab pressed until the focus reaches the control named `name`, each press
  // said as the control it reaches.
  void tabTo(const std::string& name) {
    for (int k = 0; k < 40; ++k) {
      p().press({kTab});
      const bool reached = WaitFor(
          [&] {
            const std::vector<std::string> said = p().sinceStep();
            return Count(said, "tab") > 0 && said.size() > 1;
          },
          std::chrono::seconds(10));
      ASSERT_TRUE(reached) << "Tab said nothing:\n" << Joined(p().sinceStep());
      if (Count(p().sinceStep(), name) > 0) return;
    }
    FAIL() << "Tab never reached " << name;
  }

  std::unique_ptr<Orca> orca_;
  std::unique_ptr<Events> events_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Player> player_;
};

TEST_F(BlindRun, GameMode) {
  const StageRecord stage = Stage(1);
  std::array<std::int16_t, 26> cells = stage.Cells;

  // The stage information: each caption with its value, when it opens.
  p().press({kReturn});
  std::vector<std::string> said = p().until("パスワード：");
  // (Orca 48 may say a dialog's description twice: it keeps the text it
  // said as the dialog's contents and says it again as its description.)
  for (const std::string& item : {std::string("ステージ ：1"), std::string("難易度 ：1"),
                                  "最小カウント ：" + std::to_string(stage.MinCount),
                                  "クリア条件 ：" + std::to_string(stage.MinCount * 3), std::string("パスワード：なし")}) {
    EXPECT_GE(Count(said, item), 1u) << item << "; Orca said:\n" << Joined(said);
  }

  // The board: the first tile, by its place and colour.
  p().press({kReturn});
  p().until(TileName(0, cells[0]));

  // Down and Up: one tile each.
  int at = 0;
  moveTo(at, TileAt(1, 0));
  moveTo(at, 0);

  // Where am I (the keypad's Enter): the tile, its place and its colour.
  p().press({kKeypadEnter});
  said = p().until(TileName(0, cells[0]));
  EXPECT_EQ(Count(said, "行目"), 1u) << Joined(said);

  // A menu: its name once as it opens, and each item with its key.
  p().alt(kM);
  said = p().until("F1");
  EXPECT_GE(Count(said, "続きからはじめる"), 1u) << Joined(said);
  EXPECT_EQ(Count(said, "メニュー"), 1u) << "the menu's name, once as it opens:\n" << Joined(said);
  p().press({kDown});
  said = p().until("F2");
  EXPECT_GE(Count(said, "ステージ情報"), 1u) << Joined(said);
  EXPECT_EQ(Count(said, "メニュー"), 0u) << "the menu's name again at a move:\n" << Joined(said);
  p().press({kEscape});
  p().until("Alt+M");
  p().press({kEscape});
  p().until(TilePlace(0));

  // The stage's solution, played with the arrows and Space: each click says
  // the tile's new colour and the new count, once each.
  const auto moves = static_cast<std::size_t>(stage.MinCount);
  for (std::size_t k = 0; k + 1 < moves; ++k) {
    const int tile = stage.Solution[k];
    moveTo(at, tile);
    p().press({kSpace});
    zelmora::Board board;
    for (std::size_t i = 0; i < board.Cells.size(); ++i) board.Cells[i] = cells[i];
    board.Flip(tile);
    for (std::size_t i = 0; i < board.Cells.size(); ++i) cells[i] = board.Cells[i];
    const std::string count = "クリック回数 " + std::to_string(k + 1);
    said = p().until(count);
    p().until(TileName(tile, cells[static_cast<std::size_t>(tile)]));
    said = p().sinceStep();
    EXPECT_EQ(Count(said, count), 1u) << Joined(said);
    EXPECT_EQ(Count(said, TileName(tile, cells[static_cast<std::size_t>(tile)])), 1u) << Joined(said);
    EXPECT_EQ(Count(said, "行目"), 1u) << "a click read other tiles:\n" << Joined(said);
  }
  // The last move clears the stage: the notice says its sentence and the
  // next stage's password.
  moveTo(at, stage.Solution[moves - 1]);
  p().press({kSpace});
  said = p().until("最小カウントでクリアーです。");
  EXPECT_GE(Count(said, "最小カウントでクリアーです。"), 1u) << Joined(said);
  EXPECT_GE(Count(said, Password(1)), 1u) << "no password in:\n" << Joined(said);

  // The next stage's information says its number.
  p().press({kReturn});
  said = p().until("ステージ ：2");
  p().press({kReturn});
  p().until("行目");

  // Giving up asks, and the question is said once.
  tabTo("ギブアップ");
  p().press({kSpace});
  said = p().until("本当にギブアップしますか？");
  p().until("はい");
  said = p().sinceStep();
  EXPECT_EQ(Count(said, "本当にギブアップしますか？"), 1u) << Joined(said);
  p().press({kN});
  p().until("ギブアップ");

  // The options: the group said as it opens, never as a panel; every arrow
  // moves the choice. (Orca 48 says the group again at each choice, from
  // the choice's parent, where a toolkit tells no group membership; Qt
  // tells none.)
  p().press({kF4});
  said = p().until("オプション設定");
  said = p().until("難易度");
  EXPECT_EQ(Count(said, "panel"), 0u) << Joined(said);
  p().press({kDown});
  said = p().until("難易度２");
  EXPECT_EQ(Count(said, "panel"), 0u) << Joined(said);
  p().press({kUp});
  p().until("難易度１");
  p().press({kRight});
  p().until("難易度２");

  // A count is news only of the click that made it: the clearing move's
  // window told its own, and nothing told a count again later.
  EXPECT_EQ(Count(orca_->said(), "クリック回数"), moves - 1) << Joined(orca_->said());
}

TEST_F(BlindRun, PasswordAndStageSelect) {
  p().press({kReturn});
  p().until("パスワード：");
  p().press({kReturn});
  p().until("行目");

  // The password entry: its title, and its prompt at most once as the
  // dialog's contents and once with the entry it names. (Orca 43 says both;
  // Orca 48 leaves out a dialog's description that its title holds, and
  // moves its focus to the entry silently, as it handles the key that opened
  // the dialog after the dialog: it says the title alone, which names the
  // entry's purpose.)
  p().press({kF1});
  std::vector<std::string> said = p().until("パスワード入力");
  WaitFor([&] { return Count(p().sinceStep(), "パスワード：") > 2; }, std::chrono::seconds(5));
  said = p().sinceStep();
  EXPECT_EQ(Count(said, "パスワード入力"), 1u) << Joined(said);
  EXPECT_LE(Count(said, "パスワード："), 2u) << Joined(said);

  // The password of the stage select opens it: its title and its prompt,
  // said once or twice the same way (Orca 48 says a dialog's description
  // twice; Orca 43 says it as the dialog's and as the list's).
  const std::string select = Password(35);
  ASSERT_TRUE(std::all_of(select.begin(), select.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      << select;
  p().type(select);
  p().press({kReturn});
  said = p().until("ステージセレクト");
  said = p().until("遊びたいステージを選んでください。");
  WaitFor([&] { return Count(p().sinceStep(), "遊びたいステージを選んでください。") > 2; }, std::chrono::seconds(5));
  said = p().sinceStep();
  EXPECT_EQ(Count(said, "ステージセレクト"), 1u) << Joined(said);
  EXPECT_LE(Count(said, "遊びたいステージを選んでください。"), 2u) << Joined(said);

  // A stage chosen from the list, said as the choice moves, and played:
  // its information says it.
  p().press({kDown});
  const auto choice = [&] {
    for (const std::string& line : p().sinceStep()) {
      if (line.find_first_not_of(" .") != std::string::npos &&
          line.substr(line.find_first_not_of(" ."), 1) == "1" && line.find("行目") == std::string::npos) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(WaitFor(choice, std::chrono::seconds(30))) << "the stage chosen is not said:\n" << Joined(p().sinceStep());
  p().press({kReturn});
  said = p().until("ステージ ：1");
}

TEST_F(BlindRun, HelpPage) {
  p().press({kReturn});
  p().until("パスワード：");
  p().press({kReturn});
  p().until("行目");

  // Help from the menu: the help window and its page, which has the focus.
  // (Orca 43 says nothing else on the way; Orca 48 may read the game
  // window's focus again as the menu closes, before the help window's.)
  p().alt(0x68);  // h
  p().until("トピックの検索");
  events_->clear();
  p().press({kReturn});
  std::vector<std::string> said = p().until("ヘルプ");
  EXPECT_GE(Count(said, "ヘルプ"), 1u) << Joined(said);
  // The page takes the focus (Orca 43 says "document" as it does; Orca 48
  // may say only the window).
  EXPECT_TRUE(WaitFor([&] {
    for (const Event& event : events_->of(session_->pid(), "object:state-changed:focused")) {
      if (event.detail1 == 1 && event.role == "document frame") return true;
    }
    return false;
  })) << "the help page never took the focus";
  // The page has the caret: Down reads its next line, a sentence of it,
  // and Down again the line after it. (Orca 48 may still be reading the
  // game window's focus from the menu's closing as the first Down comes.)
  p().press({kDown});
  said = p().until("。");
  p().press({kDown});
  WaitFor([&] { return !p().sinceStep().empty(); }, std::chrono::seconds(10));
  said = p().sinceStep();
  ASSERT_FALSE(said.empty()) << "Down said no line";
  EXPECT_EQ(Count(said, "。"), 0u) << "the same line again:\n" << Joined(said);

  // Tab reaches the page's links, each said with its text as a link, and
  // the next Tab the next one.
  std::string before;
  for (int k = 0; k < 2; ++k) {
    p().press({kTab});
    said = p().until("link");
    std::string link;
    for (const std::string& line : said) {
      if (const std::size_t at = line.find(" link"); at != std::string::npos && at > 0) link = line.substr(0, at);
    }
    EXPECT_FALSE(link.empty()) << "a link without its text:\n" << Joined(said);
    EXPECT_NE(link, before) << "Tab stayed on the link:\n" << Joined(said);
    before = link;
  }
  // Down leaves the link for the page's next line.
  p().press({kDown});
  WaitFor([&] { return !p().sinceStep().empty(); }, std::chrono::seconds(10));
  said = p().sinceStep();
  EXPECT_FALSE(said.empty()) << "Down after a link said nothing";
  EXPECT_EQ(Count(said, " link"), 0u) << Joined(said);
  p().press({kEscape});
  p().until("Zelmora");
}

TEST_F(BlindRun, IqMode) {
  // Tab to the second button, and into the first stage.
  tabTo("ＩＱ診断モード");
  p().press({kReturn});
  std::vector<std::string> said = p().until("パスワード：");
  EXPECT_GE(Count(said, "ステージ ：1"), 1u) << Joined(said);
  p().press({kReturn});
  p().until("行目");

  // Giving up ends the diagnosis: the notice, then the result with its score.
  tabTo("ギブアップ");
  p().press({kSpace});
  p().until("本当にギブアップしますか？");
  p().press({kY});
  said = p().until("ＩＱ診断結果発表！！");
  p().until("OK");
  said = p().sinceStep();
  // Said once each time the notice is presented (Orca 48 presents it again
  // when the window manager gives it the focus a second time).
  EXPECT_GE(Count(said, "ＩＱ診断結果発表！！"), 1u) << Joined(said);
  EXPECT_EQ(Count(said, "ＩＱ診断結果発表！！"), Count(said, "alert")) << "the message more often than the alert:\n"
                                                                       << Joined(said);
  p().press({kReturn});
  said = p().until("IQ診断結果");
  // The score is said once OK is offered, with the caption it answers.
  said = p().until("あなたの ＩＱ は", std::chrono::seconds(60));
  bool scored = false;
  for (const std::string& line : said) {
    const std::size_t at = line.find("あなたの ＩＱ は");
    if (at != std::string::npos && line.find_first_of("0123456789", at) != std::string::npos) scored = true;
  }
  EXPECT_TRUE(scored) << "no score with the caption:\n" << Joined(said);
  p().press({kReturn});
  p().until("ゲームスタート");
}

}  // namespace
}  // namespace zelmora::atspi_test
