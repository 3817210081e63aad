// The real game in a process of its own, read and driven over the
// accessibility bus as a screen reader's user plays it: windows found by
// their titles, buttons, tiles and menu items pressed through their actions,
// text typed through the editable-text interface.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "Client.h"
#include "StageFile.h"

namespace zelmora::atspi_test {

// The events a reader listens to while the game plays.
const std::vector<std::string>& ListenedEvents();

// Stage `n` (1..35) of the shipped stage file.
StageRecord Stage(int n);
// The password the game stores in record `n` (1..35), trimmed as a player
// types it; 0 gives the first stage's "なし".
std::string Password(int n);
std::string Utf8(const std::u16string& text);

class Session {
 public:
  // Starts the game and waits for its start window on the bus; `events`
  // records from before the start, so that the game hears of the listener
  // as it registers.
  explicit Session(Events& events);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Empty once the game is on the bus; else what went wrong.
  const std::string& problem() const { return problem_; }
  pid_t pid() const { return static_cast<pid_t>(game_.processId()); }
  const Object& application() const { return application_; }
  Events& events() { return events_; }

  // The application's tree as it is now.
  Node read() const { return Read(application_); }

  // The showing window titled `title` whose tree holds an object named
  // `text` (any, if empty), waited for up to `bound`; an empty node if none
  // came.
  Node window(const std::string& title, const std::string& text = {},
              std::chrono::milliseconds bound = std::chrono::seconds(30));

  // Presses the control named `control` (not a menu item) in the showing
  // window titled `title` through its "Press" (or "Click") action, waiting
  // up to 30 s for it to be there, and goes on without waiting for the
  // answer. Fails the test if it cannot; the answer as it comes.
  std::shared_ptr<Answer> press(const std::string& title, const std::string& control);
  // The same for the item named `item` of the window's menus.
  std::shared_ptr<Answer> menu(const std::string& title, const std::string& item);
  // Replaces the text of the text box in the showing window `title`.
  void type(const std::string& title, const std::string& text);

  // Clicks tile `index` of the board (0..24, numbered down each column) and
  // waits until the game has counted the click as its `count`th.
  void clickTile(int index, int count);
  // Plays a stage's stored solution from a fresh board.
  void solve(const StageRecord& stage);

  // Waits until every event the game sent before this call has been
  // received: a call's answer comes after the signals sent before it.
  void settle();

 private:
  std::shared_ptr<Answer> invoke(const std::string& title, const std::string& control, bool menuItem);

  Events& events_;
  QTemporaryDir runtime_;
  QProcess game_;
  Object application_;
  std::string problem_;
};

// Name of tile `index` without its colour: "3行目 2列目 ".
std::string TilePlace(int index);
// Its full name for the colour in `cells`.
std::string TileName(int index, std::int16_t cell);

}  // namespace zelmora::atspi_test
