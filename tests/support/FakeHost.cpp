/*
 * Stands in for the window system in memory, with a table of controls for each window and a set of
 * the open ones. A modal window is a nested loop: it is created, loaded through loader, and then
 * play is called until the window closes or the program ends. Hooks such as opening, created,
 * loaded and closedModal let a derived host follow each step. Without overrides, play and answer
 * work from scripted queues and fall back to defaults when those are empty.
 */
#include "FakeHost.h"

#include <stdexcept>

namespace zelmora::testing {

std::u16string ModalSeen::text(Control c, std::int16_t index) const {
  const auto it = texts.find({c, index});
  return it == texts.end() ? std::u16string() : it->second;
}

// The table is made at first use, so a control can be reached before its window opens; create
// later replaces what was set with fresh controls.
ControlState& FakeHost::state(ControlId id) {
  if (!Exists(id)) throw std::out_of_range("no such control");
  Controls& window = controls_[static_cast<std::size_t>(id.window)];
  if (window.empty()) window.resize(kControlCount * kIndexCount);
  return window[Slot(id)];
}

// Reading never makes a table or throws: a control that does not exist reads as a blank one.
const ControlState& FakeHost::state(ControlId id) const {
  static const ControlState blank;
  const Controls& window = controls_[static_cast<std::size_t>(id.window)];
  return window.empty() || !Exists(id) ? blank : window[Slot(id)];
}

bool FakeHost::isOpen(Window w) const { return open.count(w) != 0; }

// With keepsControls_ off, writes for every control land in the one shared forgotten_.
ControlState& FakeHost::touch(ControlId id) {
  touching(id);
  return keepsControls_ ? state(id) : forgotten_;
}

void FakeHost::touching(ControlId id) {
  if (!isOpen(id.window)) ++touchedClosed;
}

int FakeHost::countModals(Window w) const {
  int n = 0;
  for (const auto& m : modals) n += m.window == w ? 1 : 0;
  return n;
}

int FakeHost::countBoxes(std::u16string_view title) const {
  int n = 0;
  for (const auto& b : boxes) n += b.title == title ? 1 : 0;
  return n;
}

void FakeHost::create(Window w) {
  open.insert(w);
  if (!keepsControls_) return;
  controls_[static_cast<std::size_t>(w)].assign(kControlCount * kIndexCount, ControlState{});
  // The timers that run from the start, and the replay's overlay images,
  // hidden until it shows them.
  if (w == Window::StartForm || w == Window::IQForm) state({w, Control::Timer2, 0}).timerRunning = true;
  if (w == Window::MainForm) {
    for (std::int16_t i = 0; i < kTileCount; ++i) state({w, Control::Image1, i}).visible = false;
  }
}

// Does nothing if the window is already open or the program has ended. The limit of 20 turns
// endless nesting into an exception before the stack runs out.
void FakeHost::showModal(Window w) {
  if (ended() || isOpen(w)) return;
  if (nesting_ >= 20) throw std::runtime_error("modal windows nest without end");
  opening(w);
  ++nesting_;
  create(w);
  created(w, true);
  if (loader != nullptr) loader->FormLoad(w);
  loaded(w, true);
  while (isOpen(w) && !ended()) play(w);
  // Still needed when the loop stopped because the program ended, as the window is then in the
  // set.
  open.erase(w);
  closedModal(w);
  --nesting_;
}

void FakeHost::showModeless(Window w) {
  if (ended() || isOpen(w)) return;
  opening(w);
  create(w);
  shownModeless.push_back(w);
  created(w, false);
  if (loader != nullptr) loader->FormLoad(w);
  loaded(w, false);
}

void FakeHost::loaded(Window w, bool modal) {
  if (!modal || !records_) return;
  ModalSeen seen{w, {}};
  const Controls& controls = controls_[static_cast<std::size_t>(w)];
  for (std::size_t slot = 0; slot < controls.size(); ++slot) {
    if (controls[slot].text.empty()) continue;
    // A slot number holds control and index together; division and remainder by kIndexCount take
    // them apart again.
    const auto control = static_cast<Control>(slot / kIndexCount);
    seen.texts[{control, static_cast<std::int16_t>(slot % kIndexCount)}] = controls[slot].text;
  }
  modals.push_back(seen);
}

void FakeHost::play(Window w) {
  auto& actions = modalActions[w];
  if (!actions.empty()) {
    // Taken off the queue before it runs, so a play nested inside it gets the next action, not
    // this one again.
    Action action = std::move(actions.front());
    actions.pop_front();
    action();
  } else if (const auto ok = okButtons.find(w); ok != okButtons.end()) {
    ok->second();
  } else {
    closeWindow(w);
  }
}

MsgResult FakeHost::messageBox(std::u16string_view text, std::u16string_view title, MsgButtons buttons) {
  const MsgResult given = answer(text, title, buttons);
  if (records_) boxes.push_back({std::u16string(text), std::u16string(title), buttons, given});
  return given;
}

MsgResult FakeHost::answer(std::u16string_view, std::u16string_view, MsgButtons buttons) {
  if (buttons != MsgButtons::YesNo) return MsgResult::Ok;
  if (yesNoAnswers.empty()) return MsgResult::Yes;
  const MsgResult given = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return given;
}

// The hook runs after the text is stored, so it can read the new state.
void FakeHost::setText(ControlId id, std::u16string_view text) {
  touch(id).text = text;
  textSet(id, text);
}

void FakeHost::setPicture(ControlId id, Picture picture) {
  if (records_) picturesSet.push_back(id);
  touch(id).picture = picture;
}

// The clock moves before duringWait runs, so the callback sees the time at the wait's end.
void FakeHost::passTime(std::chrono::milliseconds span) {
  now += span;
  waited += span;
  lastWait = span;
  if (duringWait) duringWait();
}

bool FakeHost::openHelp(const std::string& path) {
  helpOpened.push_back(path);
  return helpFound(path);
}

bool FakeHost::helpFound(const std::string&) { return helpExists; }

void FakeHost::endProgram(int code) {
  if (!exitCode) exitCode = code;
}

}  // namespace zelmora::testing
