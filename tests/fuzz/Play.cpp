// The player's side of the play fuzzer: it hands the input's actions to
// whichever window a player could reach at that moment (the top modal window
// or message box, else the one open main window) through the game's own
// handlers, as the windows do. Timers fire in any open window, as they do in
// a modal loop. After every action it checks the rules below.
#include "Play.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "BuildSettings.h"
#include "FakePlatform.h"
#include "Game.h"
#include "Module1.h"
#include "Numbers.h"
#include "Passwords.h"
#include "PlayHost.h"
#include "PlayInput.h"

namespace zelmora::fuzz {
namespace {

// Play starts one run: it reads the opening state from the input, writes the stage file, builds
// the game around a fake host and platform, and hands over to Player::Run. Run starts the program
// and then pulls actions from the host; Dispatch sends each to a game handler, a timer or the
// stage file and checks the rules afterwards. The host calls back into the same Player when the
// game creates or loads windows, sets text or waits, and while a handler holds a modal window
// open, so Dispatch can run inside itself. The busy_ counter tells the two depths apart, and the
// stricter rules apply only at depth 0. What the run reached is gathered in the shared PlayRecord.
constexpr int kMaxClickCount = 32767;

// Looks at the first kTileCount cells and ignores what follows them, so the span must hold at
// least that many.
ZELMORA_UNCOUNTED bool TwoValued(std::span<const std::int16_t> cells) {
  return std::all_of(cells.begin(), cells.begin() + kTileCount, [](std::int16_t v) { return v == kBlue || v == kRed; });
}

// The program folder, one per process. Its name has Japanese and a character
// beyond 16 bits in UTF-8, and a part in code page 932, as a folder named on
// Japanese Windows keeps it when it is unpacked on Linux: the game's file
// messages quote a name that is not all UTF-8.
class StageFolder {
 public:
  // The folder is made on the first call and removed when the process exits, so all runs in one
  // process share its path and must leave it empty for each other.
  static StageFolder& Get() {
    static StageFolder folder;
    return folder;
  }
  const std::string& path() const { return folder_; }
  // What the last Put wrote. It is none after Put with no file and also after MakeDirectory,
  // though the path exists then.
  const std::optional<Bytes>& current() const { return current_; }

  // The stage file as given, or none.
  void Put(std::optional<Bytes> file) {
    // Clearing comes first because the path may be a folder, which open cannot turn into a file.
    // The argument is taken by value, so resetting current_ here cannot destroy what the caller
    // passed.
    Clear();
    current_ = std::move(file);
    // No file leaves the path absent, while an empty Bytes goes on and creates a file of length 0.
    if (!current_) return;
    const Bytes& bytes = *current_;
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Stop("cannot write its stage file");
    std::size_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from done until all are out.
    // With 100 bytes and a first write of 60, the second starts at offset 60 and asks for 40.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 counts as a failure too; otherwise a write that makes no progress would loop
      // forever.
      if (n <= 0) Stop("cannot write its stage file");
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  // Gives the game a path that exists but is no file. Since current() is then none, a later Cut or
  // Swap does nothing and a Patch starts from an empty file.
  void MakeDirectory() {
    Clear();
    if (::mkdir(file_.c_str(), 0755) != 0) Stop("cannot make a folder in place of the stage file");
    directory_ = true;
  }

 private:
  StageFolder() {
    // TMPDIR counts only when it is set and not empty; otherwise the folder goes under /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/zelmora-play-遊び-\xF0\x9F\x8E\xB2-\x83\x51\x81\x5B\x83\x80-XXXXXX";
    // mkdtemp replaces the six X at the end in place, so the pattern has to be a writable string
    // and must end with them. The finished name is read back from it.
    if (::mkdtemp(pattern.data()) == nullptr) Stop("cannot make its program folder");
    folder_ = pattern;
    file_ = folder_ + "/" + kStageFileName;
  }
  ~StageFolder() {
    // rmdir removes only an empty folder, so the stage file has to go first.
    Clear();
    ::rmdir(folder_.c_str());
  }
  StageFolder(const StageFolder&) = delete;
  StageFolder& operator=(const StageFolder&) = delete;
  // The results are ignored because having nothing to remove is normal, as on the first Put.
  // directory_ decides the call, since unlink does not remove a folder and rmdir does not remove a
  // file.
  void Clear() {
    if (directory_) {
      ::rmdir(file_.c_str());
    } else {
      ::unlink(file_.c_str());
    }
    directory_ = false;
    current_.reset();
  }

  std::string folder_;
  std::string file_;
  std::optional<Bytes> current_;
  bool directory_ = false;
};

// The player is the input, and the game's rules are checked at each step.
class Player final : public PlaySide {
 public:
  // initial_ copies the file that is in the folder now, so the opening stage file must be put
  // there before the Player is built. The other members are references and must outlive it.
  Player(PlayHost& host, Game& game, Module1& module, StageFolder& folder, PlayRecord& record)
      : host_(host), game_(game), m_(module), folder_(folder), record_(record), initial_(folder.current()) {}

  void Run(Platform& platform);

  void Dispatch(const Action& action) override;
  void CheckAlways() override;
  void Created(Window w, bool modal) override;
  void Loaded(Window w) override;
  void TextSet(ControlId id, std::u16string_view text) override;
  void Waiting() override;

 private:
  // Counts the depth of running handlers. If a tile click opens a notice, busy_ is 1 while the
  // notice is up and 2 while its OK handler runs; the check after that press sees 1 again and so
  // leaves out the rules for an idle player.
  template <class Handler>
  void Handle(Handler handler) {
    ++busy_;
    handler();
    --busy_;
  }

  void Input(const Action& action);
  void MainFormInput(const Action& action);
  void ClickTile(int tile);
  void Type(const Action& action);
  std::u16string TypedText(const Action& action) const;
  void Tick(int timer, int times);
  void ChangeFile(const Action& action);

  void CheckBetweenActions();
  void CheckIdle();

  PlayHost& host_;
  Game& game_;
  Module1& m_;
  StageFolder& folder_;
  PlayRecord& record_;
  // Kept apart from the folder's current file, which later actions change, so that Restore can
  // bring the first one back.
  const std::optional<Bytes> initial_;
  // Game handlers running; 0 while the player is between actions.
  int busy_ = 0;
};

void Player::TextSet(ControlId id, std::u16string_view text) {
  // The click counter being set to 0 is taken as the sign that a stage was loaded. ClickTile
  // compares this count before and after a click to learn whether the click ended the stage.
  if (id.window == Window::MainForm && id.control == Control::Label2 && text == u"0") {
    ++record_.loads;
    record_.highestStage = std::max<int>(record_.highestStage, m_.CurrentStage);
  }
}

void Player::Created(Window w, bool modal) {
  if (!modal && w == Window::IQForm) {
    record_.iqResult = true;
    record_.iqTotal = m_.IqTotal;
    Check(m_.IqTotal >= 0, "the IQ result is never negative");
  }
}

void Player::Loaded(Window w) {
  if (w != Window::PassForm) return;
  // Game mode only, and only for a finished board within the click limit of
  // the chosen difficulty.
  const MainFormLogic& main = game_.mainForm;
  // Written out here instead of reading ClearFactor, so the limit is worked out independently of
  // it. With MinCount 5 and Difficulty 1 the limit is floor(7.5) = 7: a notice after 7 clicks
  // passes, one after 8 stops the run.
  static constexpr float kFactors[] = {3.0f, 1.5f, 1.0f};
  const float limit = std::floor(static_cast<float>(m_.StageRec.MinCount) * kFactors[m_.Difficulty]);
  Check(!m_.IqMode && host_.isOpen(Window::MainForm) && main.Cells.IsComplete() &&
            static_cast<float>(main.ClickCount) <= limit,
        "a clear notice follows a finished board within the click limit");
  ++record_.clearNotices;
  record_.lastNotice = host_.Text(w, Control::Label1);
}

void Player::Waiting() {
  Check(!host_.ended(), "the game never waits once the program has ended");
  Check(host_.isOpen(Window::MainForm) && m_.SolutionMode, "only the replay waits, and only while its window is open");
  CheckAlways();
  ++record_.replayWaits;
}

void Player::Run(Platform& platform) {
  // The game reads the host's clock instead of the real one, so the same input gives the same run.
  // It is set before Main so that start-up sees it too.
  m_.Now = [this] { return host_.now; };
  bool started = false;
  // Start-up counts as a handler: the message about an unusable stage file is answered while Main
  // is still running, and the rules for an idle player do not hold yet.
  Handle([&] { started = m_.Main(host_, platform); });
  if (!started) {
    // A second copy ends before it shows anything; a stage file it cannot use
    // is told in one message and ends the program with an error.
    Check(record_.opened.empty(), "a start that fails opens no window");
    // This case is told apart first because it leaves Ended false, while a bad stage file must set
    // it.
    if (platform.AnotherInstanceRunning()) {
      Check(record_.boxes.empty() && !m_.Ended, "a second copy ends silently");
    } else {
      Check(m_.Ended && host_.ended() && host_.exitCode == 1 && record_.boxes.size() == 1,
            "an unusable stage file is told once and ends the program with an error");
    }
  } else {
    Check(!m_.Ended && host_.isOpen(Window::StartForm), "start-up opens the title window");
    CheckAlways();
    CheckIdle();
    while (auto action = host_.NextAction()) Dispatch(*action);
    CheckAlways();
    // Not CheckIdle directly, as after start-up: the program may have ended by now, and then the
    // rules about open windows no longer apply.
    CheckBetweenActions();
  }
  record_.ended = host_.ended();
  // A run that set no exit code, such as one whose input ran out while the game was open, is
  // recorded as 0.
  record_.exitCode = host_.exitCode.value_or(0);
  record_.mainWindowAtEnd = host_.MainWindow();
}

void Player::Dispatch(const Action& action) {
  switch (action.op) {
    case Op::Tick:
      Tick(action.arg(0), Repetitions(action.arg(1)));
      break;
    case Op::File:
      ChangeFile(action);
      break;
    // Does nothing itself; the checks below still run.
    case Op::Idle:
      break;
    default:
      Input(action);
      break;
  }
  CheckAlways();
  // Inside a modal window the outer handler is still at work, and the state it is changing may be
  // half done, so the idle rules wait until it returns.
  if (busy_ == 0) CheckBetweenActions();
}

// An action that does not fit the window on top is dropped, so any input is a valid run. Numbers
// are folded by the count of choices: a press of 8 in the title window is 8 % 6 = 2, the start
// item of the menu.
void Player::Input(const Action& action) {
  const Layer* top = host_.Top();
  if (top != nullptr && top->box) {
    // A message box takes presses and nothing else; it also keeps actions from reaching the
    // windows beneath it.
    if (action.op != Op::Press) return;
    // A Yes/No box's frame and Escape answer No; an OK box has only OK.
    const bool no = top->buttons == MsgButtons::YesNo && action.arg(0) % 2 == 1;
    host_.AnswerBox(top->buttons == MsgButtons::Ok ? MsgResult::Ok : no ? MsgResult::No : MsgResult::Yes);
    return;
  }
  const std::optional<Window> w = top != nullptr ? std::optional<Window>(top->window) : host_.MainWindow();
  if (!w) return;
  Game& g = game_;
  const bool press = action.op == Op::Press;
  const int which = action.arg(0);
  switch (*w) {
    case Window::MainForm:
      MainFormInput(action);
      break;
    case Window::StartForm:
      if (!press) break;
      switch (which % 6) {
        case 0:
          Handle([&] { g.startForm.Command1_Click(); });
          break;
        case 1:
          Handle([&] { g.startForm.Command2_Click(); });
          break;
        case 2:
          if (host_.MenuItemUsable(*w, Control::mnuMenu, Control::mnuStart)) Handle([&] { g.startForm.mnuStart_Click(); });
          break;
        case 3:
          if (host_.MenuItemUsable(*w, Control::mnuMenu, Control::mnuIq)) Handle([&] { g.startForm.mnuIq_Click(); });
          break;
        case 4:
          if (host_.MenuItemUsable(*w, Control::mnuMenu, Control::mnuEnd)) Handle([&] { g.startForm.mnuEnd_Click(); });
          break;
        default:
          host_.PlayerCloses(*w);
          break;
      }
      break;
    case Window::OptionForm:
      if (!press) break;
      // 0 to 2 choose that option, 3 presses the button and 4 closes the window by its frame.
      if (which % 5 < 3) {
        Handle([&] { g.optionForm.Option1_Click(which % 5); });
      } else if (which % 5 == 3) {
        Handle([&] { g.optionForm.Command1_Click(); });
      } else {
        host_.PlayerCloses(*w);
      }
      break;
    case Window::PasswdForm:
      if (action.op == Op::Type) {
        Type(action);
      } else if (press && which % 2 == 0) {
        // A press without typing hands over an empty text; Type covers the button with text in the
        // box.
        Handle([&] { g.passwdForm.Command1_Click(u""); });
      } else if (press) {
        host_.PlayerCloses(*w);
      }
      break;
    case Window::SelectForm:
      if (action.op == Op::Choose) {
        // The list offers only the items the game put in it; 0 picks none.
        const auto items = host_.State(Window::SelectForm, Control::combo1).items;
        // The extra choice for no item also keeps the divisor above 0 when the list is empty. With
        // 3 items, 6 gives 6 % 4 = 2 and picks items[1].
        const std::size_t k = static_cast<std::size_t>(which) % (items.size() + 1);
        const std::u16string item = k == 0 ? std::u16string() : items[k - 1];
        Handle([&] { g.selectForm.Command1_Click(item); });
      } else if (press && which % 2 == 0) {
        Handle([&] { g.selectForm.Command1_Click(u""); });
      } else if (press) {
        host_.PlayerCloses(*w);
      }
      break;
    case Window::JyouhouForm:
    case Window::PassForm:
    case Window::IQForm:
    case Window::About:
      if (!press) break;
      if (which % 2 == 1) {
        // These four windows share one layout, a button and a frame. The result window's button is
        // disabled during its count-up, so a press does nothing until then.
        host_.PlayerCloses(*w);
      } else if (host_.Usable(*w, Control::Command1)) {
        Handle([&] {
          if (*w == Window::JyouhouForm) g.jyouhouForm.Command1_Click();
          if (*w == Window::PassForm) g.passForm.Command1_Click();
          if (*w == Window::IQForm) g.iqForm.Command1_Click();
          if (*w == Window::About) g.about.Command1_Click();
        });
      }
      break;
  }
}

void Player::MainFormInput(const Action& action) {
  constexpr Window w = Window::MainForm;
  MainFormLogic& main = game_.mainForm;
  switch (action.op) {
    case Op::Click:
      ClickTile(action.arg(0) % kTileCount);
      break;
    case Op::Burst: {
      const int tile = action.arg(0) % kTileCount;
      const int times = Repetitions(action.arg(1));
      // The end of the program and the event budget are tested before each click, since any click
      // may end the one or use up the other.
      for (int k = 0; k < times && !host_.ended() && host_.EventsLeft(); ++k) {
        // Each click is an event of its own: a clear in between opens its
        // dialogs before the next click arrives.
        if (host_.Top() != nullptr || !host_.isOpen(w)) break;
        // Clicks inside a burst are charged one by one, so a long burst uses up the budget as
        // separate clicks would.
        host_.CountEvent();
        ClickTile(tile);
        CheckAlways();
      }
      break;
    }
    case Op::Press:
      switch (action.arg(0) % 9) {
        case 0:
          // Buttons and menu items are tried only while they can be used, as a real window would
          // not pass on the press. During a replay, for instance, the handler must not be reached.
          if (host_.Usable(w, Control::Command2)) Handle([&] { main.Command2_Click(); });
          break;
        case 1:
          if (host_.Usable(w, Control::Command3)) Handle([&] { main.Command3_Click(); });
          break;
        case 2:
          if (host_.MenuItemUsable(w, Control::mnuMenu, Control::mnuRestart)) Handle([&] { main.mnuRestart_Click(); });
          break;
        case 3:
          if (host_.MenuItemUsable(w, Control::mnuMenu, Control::mnuStage)) Handle([&] { main.mnuStage_Click(); });
          break;
        case 4:
          if (host_.MenuItemUsable(w, Control::mnuMenu, Control::mnuOption)) Handle([&] { main.mnuOption_Click(); });
          break;
        case 5:
          if (host_.MenuItemUsable(w, Control::mnuMenu, Control::mnuEnd)) Handle([&] { main.mnuEnd_Click(); });
          break;
        case 6:
          if (host_.MenuItemUsable(w, Control::mnuHelp, Control::hgd)) Handle([&] { main.hgd_Click(); });
          break;
        case 7:
          if (host_.MenuItemUsable(w, Control::mnuHelp, Control::mnuVar)) Handle([&] { main.mnuVar_Click(); });
          break;
        default:
          host_.PlayerCloses(w);
          break;
      }
      break;
    default:
      break;
  }
}

void Player::ClickTile(int tile) {
  // A tile that is hidden or disabled gets no click, so the handler is not called and nothing is
  // counted.
  if (!host_.Usable(Window::MainForm, Control::Command1, tile)) return;
  MainFormLogic& main = game_.mainForm;
  const int before = main.ClickCount;
  const int loads = record_.loads;
  Handle([&] { main.Command1_Click(tile); });
  // Taken even when the click loaded a new stage, in which case the counter may already be back at
  // 0.
  record_.highestClickCount = std::max<int>(record_.highestClickCount, main.ClickCount);
  // Unless the click ended the stage, it is counted, and the count stops at
  // the largest 16-bit value instead of wrapping round.
  if (record_.loads == loads && host_.isOpen(Window::MainForm) && !host_.ended()) {
    // The sum is an int, so it does not wrap: from 32767 it is 32768, which min brings back to
    // 32767, the value expected.
    Check(main.ClickCount == std::min(before + 1, kMaxClickCount), "every click counts, up to 32767");
  }
}

std::u16string Player::TypedText(const Action& action) const {
  const std::uint8_t how = action.arg(0);
  // The index wraps round, so every byte names an existing password.
  const auto entry = [&](std::uint8_t n) { return m_.Passwords[n % m_.Passwords.size()]; };
  switch (how % 4) {
    case 0:
      return entry(action.arg(1));
    case 1: {
      const std::uint8_t spaces = action.arg(1);
      // One byte gives both runs of spaces, 0 to 3 each: 6 puts 6 % 4 = 2 in front and 6 / 4 % 4 =
      // 1 behind.
      return std::u16string(spaces % 4u, u' ') + kReplayCode + std::u16string(spaces / 4u % 4u, u' ');
    }
    case 2: {
      std::u16string text;
      // The characters start at the third argument; the first chose this kind of text and the
      // ending.
      for (std::size_t k = 2; k < action.args.size(); ++k) text.push_back(LiteralChar(action.args[k]));
      return text;
    }
    default: {
      // A near miss: a password as the player might mistype it.
      std::u16string text(TrimSpaces(entry(action.arg(1))));
      const std::uint8_t variant = action.arg(2);
      switch (variant % 4) {
        case 0: {
          // Flips the case of the first ASCII letter: the bit 0x20 is the whole difference, so
          // 0x61 becomes 0x41. A password without such a letter stays as it is.
          const auto letter = std::find_if(text.begin(), text.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
          });
          if (letter != text.end()) *letter = static_cast<char16_t>(*letter ^ 0x20);
          break;
        }
        case 1:
          if (!text.empty()) text.pop_back();
          break;
        case 2:
          // The upper six bits of variant choose the added character: 6 has remainder 2, which
          // leads here, and gives 0x40 + 1 = 0x41.
          text.push_back(LiteralChar(static_cast<std::uint8_t>(0x40 + variant / 4)));
          break;
        default:
          // The space goes inside the text, where trimming the ends would not remove it. In 8
          // characters it lands after the fourth.
          text.insert(text.size() / 2, 1, u' ');
          break;
      }
      return text;
    }
  }
}

// Types the text key by key, as the password box hands each key to the game
// before it edits its text, then finishes with Enter, the OK button or the
// frame. An Enter in the text resolves it there and then.
void Player::Type(const Action& action) {
  constexpr Window w = Window::PasswdForm;
  PasswdFormLogic& passwd = game_.passwdForm;
  // Tested before every key and again before the ending, because a key can close the window, open
  // a message box over it or end the program. What is left of the text is then dropped.
  const auto onTop = [this] {
    const Layer* top = host_.Top();
    return top != nullptr && !top->box && top->window == w && !host_.ended();
  };
  std::u16string text;
  for (char16_t key : TypedText(action)) {
    if (!onTop()) return;
    bool handled = false;
    // The handler gets the text without this key, and a key it handles is not added afterwards.
    Handle([&] { handled = passwd.Text1_KeyPress(key, text); });
    if (handled) continue;
    // 8 is Backspace, which does nothing on an empty text. Other control characters and 0x7F are
    // dropped, so they reach the handler but not the text.
    if (key == 8) {
      if (!text.empty()) text.pop_back();
    } else if (key >= 0x20 && key != 0x7F) {
      text.push_back(key);
    }
  }
  if (!onTop()) return;
  // The first argument serves twice: its remainder by 4 chose the text, and the rest chooses the
  // ending. 9 gives text kind 1 and the ending numbered 9 / 4 % 3 = 2.
  switch (static_cast<Ending>(action.arg(0) / 4 % 3)) {
    case Ending::Enter:
      // Enter must be reported as handled, otherwise the box would go on to treat it as an
      // ordinary key.
      Handle([&] { Check(passwd.Text1_KeyPress(kEnterKey, text), "Enter in the password box is the game's"); });
      break;
    case Ending::OkButton:
      Handle([&] { passwd.Command1_Click(text); });
      break;
    case Ending::Frame:
      host_.PlayerCloses(w);
      break;
  }
}

void Player::Tick(int timer, int times) {
  struct Timer {
    Window window;
    Control control;
  };
  static constexpr std::array<Timer, 4> kTimers = {{
      {Window::StartForm, Control::Timer2},
      {Window::MainForm, Control::Timer1},
      {Window::IQForm, Control::Timer2},
      {Window::IQForm, Control::Timer1},
  }};
  const Timer& t = kTimers[static_cast<std::size_t>(timer) % kTimers.size()];
  Game& g = game_;
  for (int k = 0; k < times && !host_.ended() && host_.EventsLeft(); ++k) {
    // Looked up afresh on each round because the handler may stop its own timer or close its
    // window. The rest of the ticks are then dropped.
    if (!host_.isOpen(t.window) || !host_.State(t.window, t.control).timerRunning) break;
    host_.CountEvent();
    Handle([&] {
      if (t.window == Window::StartForm) g.startForm.Timer2_Timer();
      if (t.window == Window::MainForm) g.mainForm.Timer1_Timer();
      if (t.window == Window::IQForm && t.control == Control::Timer2) g.iqForm.Timer2_Timer();
      if (t.window == Window::IQForm && t.control == Control::Timer1) g.iqForm.Timer1_Timer();
    });
    CheckAlways();
  }
  // The button becomes usable when the count-up is done, so this records that a run got that far.
  if (host_.isOpen(Window::IQForm) && host_.Usable(Window::IQForm, Control::Command1)) record_.iqCountedUp = true;
}

void Player::ChangeFile(const Action& action) {
  // A copy to edit; the cases that reach the end of the function write it back whole, and those
  // that return leave it unused.
  std::optional<Bytes> file = folder_.current();
  switch (static_cast<FileChange>(action.arg(0) % kFileChangeCount)) {
    case FileChange::Restore:
      folder_.Put(initial_);
      return;
    case FileChange::Vanish:
      folder_.Put(std::nullopt);
      return;
    case FileChange::Cut:
      if (!file) return;
      // Can only shorten: an argument of 2 keeps 36 bytes, or the whole file if it is shorter than
      // that.
      file->resize(std::min<std::size_t>(file->size(), action.arg(1) * 18u));
      break;
    case FileChange::Patch:
      // A patch works without a file too, building one up from nothing.
      if (!file) file.emplace();
      // The first argument chose the kind of change, so the patch is read from the second on.
      ApplyPatch(*file, ReadPatch(action.args.subspan(1)));
      break;
    case FileChange::Directory:
      folder_.MakeDirectory();
      return;
    case FileChange::Shipped: {
      const auto shipped = ShippedStageFile();
      file.emplace(shipped.begin(), shipped.end());
      break;
    }
    case FileChange::Swap: {
      if (!file) return;
      const std::size_t a = action.arg(1) % kStageCount * kRecordSize;
      const std::size_t b = action.arg(2) % kStageCount * kRecordSize;
      // Both records must lie fully inside the file; with a shorter one nothing is changed, as the
      // swap would run past its end.
      if (file->size() < std::max(a, b) + kRecordSize) return;
      std::swap_ranges(file->begin() + static_cast<std::ptrdiff_t>(a),
                       file->begin() + static_cast<std::ptrdiff_t>(a + kRecordSize),
                       file->begin() + static_cast<std::ptrdiff_t>(b));
      break;
    }
    case FileChange::Empty:
      // A file of length 0 that exists, unlike Vanish, which leaves no file at all.
      file.emplace();
      break;
  }
  folder_.Put(file);
}

// Rules that hold at every step, inside handlers too.
void Player::CheckAlways() {
  const Module1& m = m_;
  Check(m.CurrentStage >= 1 && m.CurrentStage <= kStageCount, "CurrentStage stays within 1..35");
  Check(m.RetryCount >= 0, "RetryCount is never negative");
  // Comparing floats for equality is exact here, since 3, 1.5 and 1 have exact binary values. The
  // check also keeps Difficulty within the three entries of the table in Loaded.
  Check((m.Difficulty == 0 && m.ClearFactor == 3.0f) || (m.Difficulty == 1 && m.ClearFactor == 1.5f) ||
            (m.Difficulty == 2 && m.ClearFactor == 1.0f),
        "the click allowance is the chosen difficulty's");
  Check(!m.IqMode || m.IqTotal >= 0, "the IQ total of a diagnosis is never negative");
  if (host_.isOpen(Window::MainForm)) {
    const MainFormLogic& main = game_.mainForm;
    Check(main.ClickCount >= 0, "ClickCount is never negative");
    // The board holds what the stage file put there, flipped: a board that
    // started with only blue and red has only blue and red.
    Check(!TwoValued(m.StageRec.Cells) || TwoValued(main.Cells.Cells), "a blue and red board stays blue and red");
    Check(main.Cells[kTileCount] == 0, "the spare board entry is never written");
  }
  if (host_.isOpen(Window::IQForm)) {
    const std::u16string& shown = host_.Text(Window::IQForm, Control::Label1);
    long value = 0;
    // Reads the label as a decimal number: 120 goes 1, 12, 120. A label that is still empty counts
    // as 0, which passes.
    for (char16_t c : shown) value = value * 10 + (c - u'0');
    Check(value <= m.IqTotal, "the IQ count-up never passes the total");
  }
}

// Rules that hold whenever the player is between actions.
void Player::CheckBetweenActions() {
  // One direction only: the player can also end the program normally, with Ended still false.
  Check(!m_.Ended || host_.ended(), "a stage file the game cannot use ends the program");
  if (!host_.ended()) CheckIdle();
}

// ... and the program runs on.
void Player::CheckIdle() {
  const Module1& m = m_;
  Check(!host_.ModalOpen(), "no modal window is left open between actions");
  // Each window adds 1 when it is open, so the sum catches both a missing main window and two at
  // once.
  const int mainWindows = host_.isOpen(Window::StartForm) + host_.isOpen(Window::MainForm) + host_.isOpen(Window::IQForm);
  Check(mainWindows == 1, "exactly one of the title, game and result windows is open");
  Check(!m.SolutionMode, "SolutionMode is off once a replay has ended");
  Check(m.Passwords[0] == FitPassword(kNoPassword), "the password of stage 1 is none");
  for (const auto& p : m.Passwords) Check(p.size() == kPasswordLength, "every password has 8 characters");
  if (!host_.isOpen(Window::MainForm)) {
    Check(!m.IqMode && m.CurrentStage == 1, "leaving the game window goes back to stage 1 out of IQ mode");
  } else {
    const MainFormLogic& main = game_.mainForm;
    constexpr Window w = Window::MainForm;
    Check(host_.Text(w, Control::Label1) == (m.IqMode ? u"IQ挑戦中：" : u"ステージ：") + Decimal(m.CurrentStage),
          "the stage label shows the stage on the board");
    Check(host_.Text(w, Control::Label2) == Decimal(main.ClickCount), "the click counter shows ClickCount");
    for (int i = 0; i < kTileCount; ++i) {
      Check(host_.Usable(w, Control::Command1, i) && !host_.State(w, Control::Image1, i).visible,
            "the tiles are back once a replay has ended");
      const auto value = main.Cells[static_cast<std::size_t>(i)];
      // A stage file may hold other values, and for those no picture is demanded.
      if (value == kBlue || value == kRed) {
        Check(host_.State(w, Control::Command1, i).picture == (value == kBlue ? Picture::Blue : Picture::Red),
              "each tile shows its colour on the board");
      }
    }
    Check(host_.State(w, Control::Command3).enabled && host_.State(w, Control::mnuMenu).enabled,
          "retry and the menu are back once a replay has ended");
    Check(host_.State(w, Control::mnuRestart).enabled == !m.IqMode && host_.State(w, Control::mnuOption).enabled == !m.IqMode,
          "passwords and options are for game mode only");
    Check(host_.State(w, Control::Timer1).timerRunning == m.IqMode, "the stage label cycles in IQ mode only");
  }
  if (host_.isOpen(Window::StartForm)) Check(host_.State(Window::StartForm, Control::Timer2).timerRunning, "the title always cycles");
  if (host_.isOpen(Window::IQForm)) {
    constexpr Window w = Window::IQForm;
    const bool done = host_.State(w, Control::Command1).enabled;
    // The two timers take turns: Timer2 runs until the total is reached, then Timer1 takes over
    // and the button is enabled. Any mix of the two states breaks the rule.
    Check(done == !host_.State(w, Control::Timer2).timerRunning && done == host_.State(w, Control::Timer1).timerRunning,
          "the result counts up, then cycles its colour and lets the player leave");
    Check(!done || host_.Text(w, Control::Label1) == Decimal(m.IqTotal), "the count-up stops on the total");
  }
}

}  // namespace

PlayRecord Play(std::span<const std::uint8_t> input) {
  // The host goes on reading from this same reader, so its actions begin after the opening state.
  Reader reader(input);
  StageFolder& folder = StageFolder::Get();
  // Has to come before the Player, which copies the folder's file as the one to restore.
  folder.Put(reader.start().file);
  PlayRecord record;
  {
    // Each object refers to ones declared above it, so they are destroyed in the reverse order,
    // before record is returned.
    PlayHost host(reader, record);
    Module1 module;
    Game game(module, host);
    testing::FakePlatform platform(reader.start().anotherInstance, folder.path());
    Player player(host, game, module, folder, record);
    // The host reports windows and text through the player as soon as Main starts, so both links
    // are set before Run.
    host.setSide(player);
    host.loader = &game;
    player.Run(platform);
  }
  // Removes the stage file, or the folder in its place, so that the next run in this process
  // starts without it.
  folder.Put(std::nullopt);
  return record;
}

}  // namespace zelmora::fuzz
