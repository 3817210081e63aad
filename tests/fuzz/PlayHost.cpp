// The play fuzzer's window host: the shared fake host (tests/support), which
// does what the Qt host does where the rules can tell, in its checking mode.
// It hands the input's actions to whichever window a player could reach at
// that moment: the top modal window or message box, else the one open main
// window. Timers fire in any open window, as they do in a modal loop. After
// every action it checks the rules below.
#include "PlayHost.h"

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
#include "FakeHost.h"
#include "FakePlatform.h"
#include "Game.h"
#include "Module1.h"
#include "Numbers.h"
#include "Passwords.h"
#include "PlayInput.h"

namespace zelmora::fuzz {
namespace {

// A run's clicks, ticks and other actions together; keeps one input's time
// bounded whatever its bursts ask for.
constexpr int kMaxEvents = 40000;
constexpr int kMaxClickCount = 32767;

[[noreturn]] void Stop(std::string_view why) {
  std::fprintf(stderr, "play fuzzer: %.*s\n", static_cast<int>(why.size()), why.data());
  std::abort();
}

// The checks this host makes at every change to a control are kept out of the
// fuzzer's coverage counting, as the shared host is (tests/support): the
// fuzzer measures the game, not the host.
#define ZELMORA_UNCOUNTED [[clang::no_sanitize("coverage")]]

// Stops the process, so that libFuzzer reports the input, when the game breaks
// a rule.
ZELMORA_UNCOUNTED void Check(bool holds, std::string_view rule) {
  if (holds) return;
  std::fprintf(stderr, "play fuzzer: the game broke a rule: ");
  Stop(rule);
}

ZELMORA_UNCOUNTED bool TwoValued(std::span<const std::int16_t> cells) {
  return std::all_of(cells.begin(), cells.begin() + kTileCount, [](std::int16_t v) { return v == kBlue || v == kRed; });
}

// The program folder, one per process. Its name has Japanese and a character
// beyond 16 bits in UTF-8, and a part in code page 932, as a folder named on
// Japanese Windows keeps it when it is unpacked on Linux: the game's file
// messages quote a name that is not all UTF-8.
class StageFolder {
 public:
  static StageFolder& Get() {
    static StageFolder folder;
    return folder;
  }
  const std::string& path() const { return folder_; }
  const std::optional<Bytes>& current() const { return current_; }

  // The stage file as given, or none.
  void Put(std::optional<Bytes> file) {
    Clear();
    current_ = std::move(file);
    if (!current_) return;
    const Bytes& bytes = *current_;
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Stop("cannot write its stage file");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Stop("cannot write its stage file");
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  void MakeDirectory() {
    Clear();
    if (::mkdir(file_.c_str(), 0755) != 0) Stop("cannot make a folder in place of the stage file");
    directory_ = true;
  }

 private:
  StageFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/zelmora-play-遊び-\xF0\x9F\x8E\xB2-\x83\x51\x81\x5B\x83\x80-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Stop("cannot make its program folder");
    folder_ = pattern;
    file_ = folder_ + "/" + kStageFileName;
  }
  ~StageFolder() {
    Clear();
    ::rmdir(folder_.c_str());
  }
  StageFolder(const StageFolder&) = delete;
  StageFolder& operator=(const StageFolder&) = delete;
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

// A modal window or a message box; boxes take the answer from a press.
struct Layer {
  bool box = false;
  Window window = Window::StartForm;
  MsgButtons buttons = MsgButtons::Ok;
  std::optional<MsgResult> answer;
};

// The shared fake host in its checking mode: the player is the input, and
// the game's rules are checked at each step.
class PlayHost final : public testing::FakeHost {
 public:
  // The input's actions, not the scripted ones of the core tests.
  using Action = fuzz::Action;

  PlayHost(Reader& input, StageFolder& folder, PlayRecord& record)
      : input_(input), folder_(folder), record_(record), initial_(folder.current()) {
    records_ = false;
  }

  void Play(Game& g, Module1& module, Platform& platform);

 protected:
  void play(Window w) override;
  MsgResult answer(std::u16string_view text, std::u16string_view title, MsgButtons buttons) override;
  void passTime(std::chrono::milliseconds span) override;
  // The help file is there every other time it is asked for.
  bool helpFound(const std::string&) override { return (helpAsked_++ % 2) == 0; }
  void opening(Window) override { CheckAlways(); }
  void created(Window w, bool modal) override;
  void loaded(Window w, bool modal) override;
  void closedModal(Window) override { layers_.pop_back(); }
  void touching(ControlId id) override;
  void textSet(ControlId id, std::u16string_view text) override;

 private:
  ZELMORA_UNCOUNTED const testing::ControlState& State(Window w, Control c, int index = 0) const {
    return state({w, c, static_cast<std::int16_t>(index)});
  }
  // The text of a single control (not of an element of a control array).
  const std::u16string& Text(Window w, Control c) const { return State(w, c).text; }
  bool Usable(Window w, Control c, int index = 0) const {
    const testing::ControlState& s = State(w, c, index);
    return s.visible && s.enabled;
  }
  bool MenuItemUsable(Window w, Control menu, Control item) const {
    return State(w, menu).enabled && State(w, item).enabled;
  }

  // The player closes w through its frame; closing the last window ends the
  // program.
  void PlayerCloses(Window w);
  std::optional<Action> NextAction();
  const Layer* Top() const;
  std::optional<Window> MainWindow() const;
  template <class Handler>
  void Handle(Handler handler) {
    ++busy_;
    handler();
    --busy_;
  }

  void Dispatch(const Action& action);
  void Input(const Action& action);
  void MainFormInput(const Action& action);
  void ClickTile(int tile);
  void Type(const Action& action);
  std::u16string TypedText(const Action& action) const;
  void Tick(int timer, int times);
  void ChangeFile(const Action& action);

  void CheckAlways();
  void CheckBetweenActions();
  void CheckIdle();

  Reader& input_;
  StageFolder& folder_;
  PlayRecord& record_;
  const std::optional<Bytes> initial_;
  // The game the player's actions go to.
  Game* game = nullptr;
  Module1* m_ = nullptr;
  std::vector<Layer> layers_;
  // Game handlers running; 0 while the player is between actions.
  int busy_ = 0;
  int events_ = 0;
  int helpAsked_ = 0;
};

ZELMORA_UNCOUNTED void PlayHost::touching(ControlId id) {
  Check(isOpen(id.window), "the game touches only windows that are open");
  Check(Exists(id), "the game touches only controls that exist");
}

void PlayHost::textSet(ControlId id, std::u16string_view text) {
  if (id.window == Window::MainForm && id.control == Control::Label2 && text == u"0") {
    ++record_.loads;
    record_.highestStage = std::max<int>(record_.highestStage, m_->CurrentStage);
  }
}

void PlayHost::created(Window w, bool modal) {
  record_.opened.push_back(w);
  if (modal) {
    layers_.push_back({.box = false, .window = w});
  } else if (w == Window::IQForm) {
    record_.iqResult = true;
    record_.iqTotal = m_->IqTotal;
    Check(m_->IqTotal >= 0, "the IQ result is never negative");
  }
}

void PlayHost::loaded(Window w, bool) {
  if (w != Window::PassForm) return;
  // Game mode only, and only for a finished board within the click limit of
  // the chosen difficulty.
  const MainFormLogic& main = game->mainForm;
  static constexpr float kFactors[] = {3.0f, 1.5f, 1.0f};
  const float limit = std::floor(static_cast<float>(m_->StageRec.MinCount) * kFactors[m_->Difficulty]);
  Check(!m_->IqMode && isOpen(Window::MainForm) && main.Cells.IsComplete() &&
            static_cast<float>(main.ClickCount) <= limit,
        "a clear notice follows a finished board within the click limit");
  ++record_.clearNotices;
  record_.lastNotice = Text(w, Control::Label1);
}

void PlayHost::PlayerCloses(Window w) {
  closeWindow(w);
  if (open.empty()) endProgram(0);
}

std::optional<Action> PlayHost::NextAction() {
  if (ended() || events_ >= kMaxEvents) return std::nullopt;
  ++events_;
  auto action = input_.Next();
  if (action) ++record_.actions;
  return action;
}

const Layer* PlayHost::Top() const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    if (it->box || isOpen(it->window)) return &*it;
  }
  return nullptr;
}

std::optional<Window> PlayHost::MainWindow() const {
  for (Window w : {Window::StartForm, Window::MainForm, Window::IQForm}) {
    if (isOpen(w)) return w;
  }
  return std::nullopt;
}

void PlayHost::Play(Game& g, Module1& module, Platform& platform) {
  game = &g;
  loader = &g;
  m_ = &module;
  module.Now = [this] { return now; };
  bool started = false;
  Handle([&] { started = module.Main(*this, platform); });
  if (!started) {
    // A second copy ends before it shows anything; a stage file it cannot use
    // is told in one message and ends the program with an error.
    Check(record_.opened.empty(), "a start that fails opens no window");
    if (platform.AnotherInstanceRunning()) {
      Check(record_.boxes.empty() && !module.Ended, "a second copy ends silently");
    } else {
      Check(module.Ended && ended() && exitCode == 1 && record_.boxes.size() == 1,
            "an unusable stage file is told once and ends the program with an error");
    }
  } else {
    Check(!module.Ended && isOpen(Window::StartForm), "start-up opens the title window");
    CheckAlways();
    CheckIdle();
    while (auto action = NextAction()) Dispatch(*action);
    CheckAlways();
    CheckBetweenActions();
  }
  record_.ended = ended();
  record_.exitCode = exitCode.value_or(0);
  record_.mainWindowAtEnd = MainWindow();
}

void PlayHost::play(Window w) {
  auto action = NextAction();
  if (!action) {
    PlayerCloses(w);
    return;
  }
  Dispatch(*action);
}

MsgResult PlayHost::answer(std::u16string_view text, std::u16string_view title, MsgButtons buttons) {
  Check(!text.empty() && !title.empty(), "a message box has a text and a title");
  record_.boxes.emplace_back(text);
  const MsgResult declined = buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
  if (ended()) return declined;
  CheckAlways();
  layers_.push_back({.box = true, .buttons = buttons});
  const std::size_t mine = layers_.size() - 1;
  while (!ended() && !layers_[mine].answer) {
    auto action = NextAction();
    if (!action) break;
    Dispatch(*action);
  }
  const std::optional<MsgResult> given = layers_[mine].answer;
  layers_.pop_back();
  return ended() || !given ? declined : *given;
}

void PlayHost::passTime(std::chrono::milliseconds span) {
  Check(!ended(), "the game never waits once the program has ended");
  Check(isOpen(Window::MainForm) && m_->SolutionMode, "only the replay waits, and only while its window is open");
  CheckAlways();
  ++record_.replayWaits;
  auto passes = span;
  if (auto action = NextAction()) {
    if (action->op == Op::Idle) passes = std::max(std::chrono::milliseconds(1), span * (action->arg(0) % 4 + 1) / 4);
    Dispatch(*action);
  }
  now += passes;
}

void PlayHost::Dispatch(const Action& action) {
  switch (action.op) {
    case Op::Tick:
      Tick(action.arg(0), Repetitions(action.arg(1)));
      break;
    case Op::File:
      ChangeFile(action);
      break;
    case Op::Idle:
      break;
    default:
      Input(action);
      break;
  }
  CheckAlways();
  if (busy_ == 0) CheckBetweenActions();
}

void PlayHost::Input(const Action& action) {
  const Layer* top = Top();
  if (top != nullptr && top->box) {
    if (action.op != Op::Press) return;
    // A Yes/No box's frame and Escape answer No; an OK box has only OK.
    const bool no = top->buttons == MsgButtons::YesNo && action.arg(0) % 2 == 1;
    layers_[static_cast<std::size_t>(top - layers_.data())].answer =
        top->buttons == MsgButtons::Ok ? MsgResult::Ok : no ? MsgResult::No : MsgResult::Yes;
    return;
  }
  const std::optional<Window> w = top != nullptr ? std::optional<Window>(top->window) : MainWindow();
  if (!w) return;
  Game& g = *game;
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
          if (MenuItemUsable(*w, Control::mnuMenu, Control::mnuStart)) Handle([&] { g.startForm.mnuStart_Click(); });
          break;
        case 3:
          if (MenuItemUsable(*w, Control::mnuMenu, Control::mnuIq)) Handle([&] { g.startForm.mnuIq_Click(); });
          break;
        case 4:
          if (MenuItemUsable(*w, Control::mnuMenu, Control::mnuEnd)) Handle([&] { g.startForm.mnuEnd_Click(); });
          break;
        default:
          PlayerCloses(*w);
          break;
      }
      break;
    case Window::OptionForm:
      if (!press) break;
      if (which % 5 < 3) {
        Handle([&] { g.optionForm.Option1_Click(which % 5); });
      } else if (which % 5 == 3) {
        Handle([&] { g.optionForm.Command1_Click(); });
      } else {
        PlayerCloses(*w);
      }
      break;
    case Window::PasswdForm:
      if (action.op == Op::Type) {
        Type(action);
      } else if (press && which % 2 == 0) {
        Handle([&] { g.passwdForm.Command1_Click(u""); });
      } else if (press) {
        PlayerCloses(*w);
      }
      break;
    case Window::SelectForm:
      if (action.op == Op::Choose) {
        // The list offers only the items the game put in it; 0 picks none.
        const auto items = State(Window::SelectForm, Control::combo1).items;
        const std::size_t k = static_cast<std::size_t>(which) % (items.size() + 1);
        const std::u16string item = k == 0 ? std::u16string() : items[k - 1];
        Handle([&] { g.selectForm.Command1_Click(item); });
      } else if (press && which % 2 == 0) {
        Handle([&] { g.selectForm.Command1_Click(u""); });
      } else if (press) {
        PlayerCloses(*w);
      }
      break;
    case Window::JyouhouForm:
    case Window::PassForm:
    case Window::IQForm:
    case Window::About:
      if (!press) break;
      if (which % 2 == 1) {
        PlayerCloses(*w);
      } else if (Usable(*w, Control::Command1)) {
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

void PlayHost::MainFormInput(const Action& action) {
  constexpr Window w = Window::MainForm;
  MainFormLogic& main = game->mainForm;
  switch (action.op) {
    case Op::Click:
      ClickTile(action.arg(0) % kTileCount);
      break;
    case Op::Burst: {
      const int tile = action.arg(0) % kTileCount;
      const int times = Repetitions(action.arg(1));
      for (int k = 0; k < times && !ended() && events_ < kMaxEvents; ++k) {
        // Each click is an event of its own: a clear in between opens its
        // dialogs before the next click arrives.
        if (Top() != nullptr || !isOpen(w)) break;
        ++events_;
        ClickTile(tile);
        CheckAlways();
      }
      break;
    }
    case Op::Press:
      switch (action.arg(0) % 9) {
        case 0:
          if (Usable(w, Control::Command2)) Handle([&] { main.Command2_Click(); });
          break;
        case 1:
          if (Usable(w, Control::Command3)) Handle([&] { main.Command3_Click(); });
          break;
        case 2:
          if (MenuItemUsable(w, Control::mnuMenu, Control::mnuRestart)) Handle([&] { main.mnuRestart_Click(); });
          break;
        case 3:
          if (MenuItemUsable(w, Control::mnuMenu, Control::mnuStage)) Handle([&] { main.mnuStage_Click(); });
          break;
        case 4:
          if (MenuItemUsable(w, Control::mnuMenu, Control::mnuOption)) Handle([&] { main.mnuOption_Click(); });
          break;
        case 5:
          if (MenuItemUsable(w, Control::mnuMenu, Control::mnuEnd)) Handle([&] { main.mnuEnd_Click(); });
          break;
        case 6:
          if (MenuItemUsable(w, Control::mnuHelp, Control::hgd)) Handle([&] { main.hgd_Click(); });
          break;
        case 7:
          if (MenuItemUsable(w, Control::mnuHelp, Control::mnuVar)) Handle([&] { main.mnuVar_Click(); });
          break;
        default:
          PlayerCloses(w);
          break;
      }
      break;
    default:
      break;
  }
}

void PlayHost::ClickTile(int tile) {
  if (!Usable(Window::MainForm, Control::Command1, tile)) return;
  MainFormLogic& main = game->mainForm;
  const int before = main.ClickCount;
  const int loads = record_.loads;
  Handle([&] { main.Command1_Click(tile); });
  record_.highestClickCount = std::max<int>(record_.highestClickCount, main.ClickCount);
  // Unless the click ended the stage, it is counted, and the count stops at
  // the largest 16-bit value instead of wrapping round.
  if (record_.loads == loads && isOpen(Window::MainForm) && !ended()) {
    Check(main.ClickCount == std::min(before + 1, kMaxClickCount), "every click counts, up to 32767");
  }
}

std::u16string PlayHost::TypedText(const Action& action) const {
  const std::uint8_t how = action.arg(0);
  const auto entry = [&](std::uint8_t n) { return m_->Passwords[n % m_->Passwords.size()]; };
  switch (how % 4) {
    case 0:
      return entry(action.arg(1));
    case 1: {
      const std::uint8_t spaces = action.arg(1);
      return std::u16string(spaces % 4u, u' ') + kReplayCode + std::u16string(spaces / 4u % 4u, u' ');
    }
    case 2: {
      std::u16string text;
      for (std::size_t k = 2; k < action.args.size(); ++k) text.push_back(LiteralChar(action.args[k]));
      return text;
    }
    default: {
      // A near miss: a password as the player might mistype it.
      std::u16string text(TrimSpaces(entry(action.arg(1))));
      const std::uint8_t variant = action.arg(2);
      switch (variant % 4) {
        case 0: {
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
          text.push_back(LiteralChar(static_cast<std::uint8_t>(0x40 + variant / 4)));
          break;
        default:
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
void PlayHost::Type(const Action& action) {
  constexpr Window w = Window::PasswdForm;
  PasswdFormLogic& passwd = game->passwdForm;
  const auto onTop = [this] {
    const Layer* top = Top();
    return top != nullptr && !top->box && top->window == w && !ended();
  };
  std::u16string text;
  for (char16_t key : TypedText(action)) {
    if (!onTop()) return;
    bool handled = false;
    Handle([&] { handled = passwd.Text1_KeyPress(key, text); });
    if (handled) continue;
    if (key == 8) {
      if (!text.empty()) text.pop_back();
    } else if (key >= 0x20 && key != 0x7F) {
      text.push_back(key);
    }
  }
  if (!onTop()) return;
  switch (static_cast<Ending>(action.arg(0) / 4 % 3)) {
    case Ending::Enter:
      Handle([&] { Check(passwd.Text1_KeyPress(kEnterKey, text), "Enter in the password box is the game's"); });
      break;
    case Ending::OkButton:
      Handle([&] { passwd.Command1_Click(text); });
      break;
    case Ending::Frame:
      PlayerCloses(w);
      break;
  }
}

void PlayHost::Tick(int timer, int times) {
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
  Game& g = *game;
  for (int k = 0; k < times && !ended() && events_ < kMaxEvents; ++k) {
    if (!isOpen(t.window) || !State(t.window, t.control).timerRunning) break;
    ++events_;
    Handle([&] {
      if (t.window == Window::StartForm) g.startForm.Timer2_Timer();
      if (t.window == Window::MainForm) g.mainForm.Timer1_Timer();
      if (t.window == Window::IQForm && t.control == Control::Timer2) g.iqForm.Timer2_Timer();
      if (t.window == Window::IQForm && t.control == Control::Timer1) g.iqForm.Timer1_Timer();
    });
    CheckAlways();
  }
  if (isOpen(Window::IQForm) && Usable(Window::IQForm, Control::Command1)) record_.iqCountedUp = true;
}

void PlayHost::ChangeFile(const Action& action) {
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
      file->resize(std::min<std::size_t>(file->size(), action.arg(1) * 18u));
      break;
    case FileChange::Patch:
      if (!file) file.emplace();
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
      if (file->size() < std::max(a, b) + kRecordSize) return;
      std::swap_ranges(file->begin() + static_cast<std::ptrdiff_t>(a),
                       file->begin() + static_cast<std::ptrdiff_t>(a + kRecordSize),
                       file->begin() + static_cast<std::ptrdiff_t>(b));
      break;
    }
    case FileChange::Empty:
      file.emplace();
      break;
  }
  folder_.Put(file);
}

// Rules that hold at every step, inside handlers too.
void PlayHost::CheckAlways() {
  const Module1& m = *m_;
  Check(m.CurrentStage >= 1 && m.CurrentStage <= kStageCount, "CurrentStage stays within 1..35");
  Check(m.RetryCount >= 0, "RetryCount is never negative");
  Check((m.Difficulty == 0 && m.ClearFactor == 3.0f) || (m.Difficulty == 1 && m.ClearFactor == 1.5f) ||
            (m.Difficulty == 2 && m.ClearFactor == 1.0f),
        "the click allowance is the chosen difficulty's");
  Check(!m.IqMode || m.IqTotal >= 0, "the IQ total of a diagnosis is never negative");
  if (isOpen(Window::MainForm)) {
    const MainFormLogic& main = game->mainForm;
    Check(main.ClickCount >= 0, "ClickCount is never negative");
    // The board holds what the stage file put there, flipped: a board that
    // started with only blue and red has only blue and red.
    Check(!TwoValued(m.StageRec.Cells) || TwoValued(main.Cells.Cells), "a blue and red board stays blue and red");
    Check(main.Cells[kTileCount] == 0, "the spare board entry is never written");
  }
  if (isOpen(Window::IQForm)) {
    const std::u16string& shown = Text(Window::IQForm, Control::Label1);
    long value = 0;
    for (char16_t c : shown) value = value * 10 + (c - u'0');
    Check(value <= m.IqTotal, "the IQ count-up never passes the total");
  }
}

// Rules that hold whenever the player is between actions.
void PlayHost::CheckBetweenActions() {
  Check(!m_->Ended || ended(), "a stage file the game cannot use ends the program");
  if (!ended()) CheckIdle();
}

// ... and the program runs on.
void PlayHost::CheckIdle() {
  const Module1& m = *m_;
  Check(layers_.empty(), "no modal window is left open between actions");
  const int mainWindows = isOpen(Window::StartForm) + isOpen(Window::MainForm) + isOpen(Window::IQForm);
  Check(mainWindows == 1, "exactly one of the title, game and result windows is open");
  Check(!m.SolutionMode, "SolutionMode is off once a replay has ended");
  Check(m.Passwords[0] == FitPassword(kNoPassword), "the password of stage 1 is none");
  for (const auto& p : m.Passwords) Check(p.size() == kPasswordLength, "every password has 8 characters");
  if (!isOpen(Window::MainForm)) {
    Check(!m.IqMode && m.CurrentStage == 1, "leaving the game window goes back to stage 1 out of IQ mode");
  } else {
    const MainFormLogic& main = game->mainForm;
    constexpr Window w = Window::MainForm;
    Check(Text(w, Control::Label1) == (m.IqMode ? u"IQ挑戦中：" : u"ステージ：") + Decimal(m.CurrentStage),
          "the stage label shows the stage on the board");
    Check(Text(w, Control::Label2) == Decimal(main.ClickCount), "the click counter shows ClickCount");
    for (int i = 0; i < kTileCount; ++i) {
      Check(Usable(w, Control::Command1, i) && !State(w, Control::Image1, i).visible,
            "the tiles are back once a replay has ended");
      const auto value = main.Cells[static_cast<std::size_t>(i)];
      if (value == kBlue || value == kRed) {
        Check(State(w, Control::Command1, i).picture == (value == kBlue ? Picture::Blue : Picture::Red),
              "each tile shows its colour on the board");
      }
    }
    Check(State(w, Control::Command3).enabled && State(w, Control::mnuMenu).enabled,
          "retry and the menu are back once a replay has ended");
    Check(State(w, Control::mnuRestart).enabled == !m.IqMode && State(w, Control::mnuOption).enabled == !m.IqMode,
          "passwords and options are for game mode only");
    Check(State(w, Control::Timer1).timerRunning == m.IqMode, "the stage label cycles in IQ mode only");
  }
  if (isOpen(Window::StartForm)) Check(State(Window::StartForm, Control::Timer2).timerRunning, "the title always cycles");
  if (isOpen(Window::IQForm)) {
    constexpr Window w = Window::IQForm;
    const bool done = State(w, Control::Command1).enabled;
    Check(done == !State(w, Control::Timer2).timerRunning && done == State(w, Control::Timer1).timerRunning,
          "the result counts up, then cycles its colour and lets the player leave");
    Check(!done || Text(w, Control::Label1) == Decimal(m.IqTotal), "the count-up stops on the total");
  }
}

}  // namespace

PlayRecord Play(std::span<const std::uint8_t> input) {
  Reader reader(input);
  StageFolder& folder = StageFolder::Get();
  folder.Put(reader.start().file);
  PlayRecord record;
  {
    PlayHost host(reader, folder, record);
    Module1 module;
    Game game(module, host);
    testing::FakePlatform platform(reader.start().anotherInstance, folder.path());
    host.Play(game, module, platform);
  }
  folder.Put(std::nullopt);
  return record;
}

}  // namespace zelmora::fuzz
