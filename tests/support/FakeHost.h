// A FormHost without windows, shared by the core tests, the benchmarks and
// the fuzzers. It does what the Qt host does where the rules can tell:
// windows open and close, a modal window runs a loop of its own until it is
// closed, nothing is shown once the program has ended, and each control keeps
// what it would show. What the player does meanwhile, and what is recorded
// or checked, are the hooks below: by default the player follows the test's
// script (recording), QuietHost answers everything at once, and the play
// fuzzer's host hands each step to the fuzzer's player, which checks the
// game's rules (checking). It knows the game only as the FormLoader that
// loads each window it creates.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Board.h"
#include "FormHost.h"

namespace zelmora::testing {

struct ControlState {
  std::u16string text;
  std::optional<Rgb> colour;
  std::optional<Picture> picture;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  bool timerRunning = false;
  std::vector<std::u16string> items;
};

struct MessageBoxSeen {
  std::u16string text;
  std::u16string title;
  MsgButtons buttons;
  MsgResult answer;
};

// A modal window as it looked right after its Form_Load.
struct ModalSeen {
  Window window;
  std::map<std::pair<Control, std::int16_t>, std::u16string> texts;
  std::u16string text(Control c, std::int16_t index = 0) const;
};

class FakeHost : public FormHost {
 public:
  using Action = std::function<void()>;

  // Runs the Form_Load of each window the host creates; none in a host that
  // only keeps what it is told.
  FormLoader* loader = nullptr;

  // What the player would see.
  std::set<Window> open;
  std::vector<Window> shownModeless;
  std::vector<ModalSeen> modals;
  std::vector<MessageBoxSeen> boxes;
  std::u16string applicationTitle;
  std::vector<std::string> helpOpened;
  // Every tile button or picture the game gave a picture, in order.
  std::vector<ControlId> picturesSet;
  // Whether the help file the game asks for is there to be shown.
  bool helpExists = true;
  std::optional<int> exitCode;
  // Changes made to a control of a window that was not open: the game must
  // never touch a window it has closed.
  int touchedClosed = 0;

  // Script: answers to Yes/No boxes in order (an empty queue answers Yes),
  // and for each modal window the actions the player takes while it is open.
  // A modal window with no action left is answered by its OK button where it
  // has a plain one (stage information, clear notice, version box: the press
  // of each is in okButtons) and is otherwise closed through its frame.
  std::deque<MsgResult> yesNoAnswers;
  std::map<Window, std::deque<Action>> modalActions;
  std::map<Window, Action> okButtons;

  // The monotonic clock the game's waits see, and what happens during them.
  std::chrono::steady_clock::time_point now{};
  std::chrono::milliseconds waited{0};
  std::chrono::milliseconds lastWait{0};
  std::function<void()> duringWait;

  FakeHost() = default;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  ControlState& state(ControlId id);
  const ControlState& state(ControlId id) const;
  std::u16string text(Window w, Control c, std::int16_t index = 0) const { return state({w, c, index}).text; }
  int countModals(Window w) const;
  // Number of message boxes seen with this title.
  int countBoxes(std::u16string_view title) const;
  bool ended() const { return exitCode.has_value(); }

  void showModal(Window w) final;
  void showModeless(Window w) final;
  void closeWindow(Window w) final { open.erase(w); }
  bool isOpen(Window w) const final;
  MsgResult messageBox(std::u16string_view text, std::u16string_view title, MsgButtons buttons) final;
  void setText(ControlId id, std::u16string_view text) final;
  void setTextColour(ControlId id, Rgb colour) final { touch(id).colour = colour; }
  void setPicture(ControlId id, Picture picture) final;
  void setVisible(ControlId id, bool visible) final { touch(id).visible = visible; }
  void setEnabled(ControlId id, bool enabled) final { touch(id).enabled = enabled; }
  void setChecked(ControlId id, bool checked) final { touch(id).checked = checked; }
  void setItems(ControlId id, const std::vector<std::u16string>& items) final { touch(id).items = items; }
  void setTimerRunning(ControlId id, bool running) final { touch(id).timerRunning = running; }
  void waitEvents(std::chrono::milliseconds span) final { passTime(span); }
  void setApplicationTitle(std::u16string_view title) final { applicationTitle = title; }
  bool openHelp(const std::string& path) final;
  void endProgram(int code) final;

 protected:
  // The player's side. One step of the player while modal window w is open;
  // the host repeats it until w is closed or the program has ended.
  virtual void play(Window w);
  // The player's answer to a message box.
  virtual MsgResult answer(std::u16string_view text, std::u16string_view title, MsgButtons buttons);
  // The game waits `span` on the clock, and the player may act meanwhile.
  virtual void passTime(std::chrono::milliseconds span);
  virtual bool helpFound(const std::string& path);

  // Whether a window may have the control: arrays have at most the 25 tiles.
  static bool Exists(ControlId id) { return id.index >= 0 && id.index < static_cast<int>(kIndexCount); }

  // False in a host that keeps no record of boxes, pictures and modal windows.
  bool records_ = true;
  // False in a host that forgets what it is told to show.
  bool keepsControls_ = true;

  // What is recorded or checked, at each moment of a window's life and at
  // every change to a control: before a window is created; once it is open,
  // before its Form_Load; after its Form_Load (by default a modal window's
  // texts are kept in `modals`); after a modal window's loop; before every
  // change to a control (by default one to a closed window is counted); after
  // a text is set.
  virtual void opening(Window) {}
  virtual void created(Window, bool /*modal*/) {}
  virtual void loaded(Window w, bool modal);
  virtual void closedModal(Window) {}
  virtual void touching(ControlId id);
  virtual void textSet(ControlId, std::u16string_view) {}

 private:
  // A window's controls, element by element.
  static constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::mnuVar) + 1;
  static constexpr std::size_t kIndexCount = kTileCount;
  using Controls = std::vector<ControlState>;
  static std::size_t Slot(ControlId id) {
    return static_cast<std::size_t>(id.control) * kIndexCount + static_cast<std::size_t>(id.index);
  }
  ControlState& touch(ControlId id);
  // Creates window w with its controls as its layout sets them.
  void create(Window w);
  std::array<Controls, kWindowCount> controls_;
  ControlState forgotten_;
  int nesting_ = 0;
};

}  // namespace zelmora::testing
