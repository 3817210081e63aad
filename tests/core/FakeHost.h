// A FormHost without windows: it keeps what every control would show and
// answers modal windows and message boxes from the test's script.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "FormHost.h"
#include "Game.h"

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

class FakeHost final : public FormHost {
 public:
  using Action = std::function<void()>;

  Game* game = nullptr;

  // What the player would see.
  std::map<std::tuple<Window, Control, std::int16_t>, ControlState> controls;
  std::set<Window> open;
  std::vector<Window> shownModeless;
  std::vector<ModalSeen> modals;
  std::vector<MessageBoxSeen> boxes;
  std::u16string applicationTitle;
  // Every tile button or picture the game gave a picture, in order.
  std::vector<ControlId> picturesSet;
  std::vector<std::string> helpOpened;
  // Whether the help file the game asks for is there to be shown.
  bool helpExists = true;
  std::optional<int> exitCode;
  // Changes made to a control of a window that was not open: the game must
  // never touch a window it has closed.
  int touchedClosed = 0;

  // Script: answers to Yes/No boxes in order (an empty queue answers Yes),
  // and for each modal window the actions the player takes while it is open.
  // A modal window with no action left is answered by its OK button where it
  // has a plain one (stage information, clear notice, version box) and is
  // otherwise closed through its frame.
  std::deque<MsgResult> yesNoAnswers;
  std::map<Window, std::deque<Action>> modalActions;

  // The monotonic clock the game's waits see, and what happens during them.
  std::chrono::steady_clock::time_point now{};
  std::chrono::milliseconds waited{0};
  std::chrono::milliseconds lastWait{0};
  std::function<void()> duringWait;

  ControlState& state(ControlId id);
  const ControlState& state(ControlId id) const;
  std::u16string text(Window w, Control c, std::int16_t index = 0) const { return state({w, c, index}).text; }
  int countModals(Window w) const;
  // Number of message boxes seen with this title.
  int countBoxes(std::u16string_view title) const;

  void showModal(Window w) override;
  void showModeless(Window w) override;
  void closeWindow(Window w) override;
  bool isOpen(Window w) const override { return open.count(w) != 0; }
  MsgResult messageBox(std::u16string_view text, std::u16string_view title, MsgButtons buttons) override;
  void setText(ControlId id, std::u16string_view text) override { touch(id).text = text; }
  void setTextColour(ControlId id, Rgb colour) override { touch(id).colour = colour; }
  void setPicture(ControlId id, Picture picture) override {
    picturesSet.push_back(id);
    touch(id).picture = picture;
  }
  void setVisible(ControlId id, bool visible) override { touch(id).visible = visible; }
  void setEnabled(ControlId id, bool enabled) override { touch(id).enabled = enabled; }
  void setChecked(ControlId id, bool checked) override { touch(id).checked = checked; }
  void setItems(ControlId id, const std::vector<std::u16string>& items) override { touch(id).items = items; }
  void setTimerRunning(ControlId id, bool running) override { touch(id).timerRunning = running; }
  void waitEvents(std::chrono::milliseconds span) override;
  void setApplicationTitle(std::u16string_view title) override { applicationTitle = title; }
  bool openHelp(const std::string& path) override {
    helpOpened.push_back(path);
    return helpExists;
  }
  void endProgram(int code) override;

 private:
  ControlState& touch(ControlId id);
  void forgetControls(Window w);
  std::map<std::tuple<Window, Control, std::int16_t>, ControlState> empty_;
  int nesting_ = 0;
};

}  // namespace zelmora::testing
