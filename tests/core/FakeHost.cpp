/*
 * Plays the windows' part in a test, with no event loop. Opening a window drops the controls left
 * from its last showing, marks it open and lets the game's FormLoad fill it. showModal then holds
 * its caller, as a real modal window does, and runs the queued actions until one closes the window
 * or the program ends. Once endProgram has set exitCode, no further window opens.
 */
#include "FakeHost.h"

#include <stdexcept>

namespace zelmora::testing {

std::u16string ModalSeen::text(Control c, std::int16_t index) const {
  const auto it = texts.find({c, index});
  return it == texts.end() ? std::u16string() : it->second;
}

ControlState& FakeHost::state(ControlId id) { return controls[{id.window, id.control, id.index}]; }

// A control never set reads as a default one, visible and enabled, and looking at it adds no entry
// to the map.
const ControlState& FakeHost::state(ControlId id) const {
  static const ControlState blank;
  const auto it = controls.find({id.window, id.control, id.index});
  return it == controls.end() ? blank : it->second;
}

// A change to a closed window is counted but still carried out, so the test goes on and can check
// touchedClosed at the end.
ControlState& FakeHost::touch(ControlId id) {
  if (!isOpen(id.window)) ++touchedClosed;
  return state(id);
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

void FakeHost::forgetControls(Window w) {
  for (auto it = controls.begin(); it != controls.end();) {
    it = std::get<0>(it->first) == w ? controls.erase(it) : std::next(it);
  }
}

void FakeHost::showModal(Window w) {
  if (exitCode) return;
  // The 21st window inside another throws, which turns an endless chain of modal windows into a
  // test failure.
  if (++nesting_ > 20) throw std::runtime_error("modal windows nest without end");
  forgetControls(w);
  open.insert(w);
  if (game != nullptr) game->FormLoad(w);
  ModalSeen seen{w, {}};
  for (const auto& [key, value] : controls) {
    if (std::get<0>(key) == w && !value.text.empty()) seen.texts[{std::get<1>(key), std::get<2>(key)}] = value.text;
  }
  modals.push_back(seen);
  auto& actions = modalActions[w];
  while (isOpen(w) && !exitCode) {
    if (actions.empty()) {
      // These windows are closed through their button's handler, so the game's own code behind it
      // runs too.
      if (game != nullptr && w == Window::JyouhouForm) {
        game->jyouhouForm.Command1_Click();
      } else if (game != nullptr && w == Window::PassForm) {
        game->passForm.Command1_Click();
      } else if (game != nullptr && w == Window::About) {
        game->about.Command1_Click();
      } else {
        open.erase(w);
      }
      continue;
    }
    // Taken off the queue before it runs, because an action may open the same window again, and
    // that inner call draws on the same queue.
    Action action = std::move(actions.front());
    actions.pop_front();
    action();
  }
  open.erase(w);
  --nesting_;
}

void FakeHost::showModeless(Window w) {
  if (exitCode) return;
  forgetControls(w);
  open.insert(w);
  shownModeless.push_back(w);
  if (game != nullptr) game->FormLoad(w);
}

void FakeHost::closeWindow(Window w) { open.erase(w); }

MsgResult FakeHost::messageBox(std::u16string_view text, std::u16string_view title, MsgButtons buttons) {
  MsgResult answer = MsgResult::Ok;
  if (buttons == MsgButtons::YesNo) {
    answer = MsgResult::Yes;
    if (!yesNoAnswers.empty()) {
      answer = yesNoAnswers.front();
      yesNoAnswers.pop_front();
    }
  }
  boxes.push_back({std::u16string(text), std::u16string(title), buttons, answer});
  return answer;
}

void FakeHost::waitEvents(std::chrono::milliseconds span) {
  now += span;
  waited += span;
  lastWait = span;
  if (duringWait) duringWait();
}

// The first exit code stands; later calls change nothing.
void FakeHost::endProgram(int code) {
  if (!exitCode) exitCode = code;
}

}  // namespace zelmora::testing
