// A screen reader's side of the accessibility bus, through libatspi: the
// game's application on the registry's desktop, its tree read as plain
// values, its events recorded, and the actions a reader's user invokes.
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::atspi_test {

// A reference to one object on the bus, held while a value keeps it.
class Object {
 public:
  Object() = default;
  // Takes over `accessible`, a reference the caller owns.
  explicit Object(AtspiAccessible* accessible);
  Object(const Object& other);
  Object& operator=(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(Object&& other) noexcept;
  ~Object();

  AtspiAccessible* get() const { return accessible_; }
  explicit operator bool() const { return accessible_ != nullptr; }

 private:
  AtspiAccessible* accessible_ = nullptr;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One object as a screen reader reads it, with what lies below it.
struct Node {
  Object object;
  std::string role;  // "push button", "frame", ...
  std::string name;
  std::vector<std::string> states;   // "showing", "focusable", ...
  std::vector<std::string> actions;  // "Press", ...
  // "labelled-by:ステージ ：" for each target of each relation.
  std::vector<std::string> relations;
  std::optional<std::pair<int, int>> table;  // rows and columns
  std::optional<Rect> extents;               // on the screen
  std::vector<Node> children;

  bool has(const std::string& state) const;
  // The first node below (or at) this one that `match` accepts, depth first.
  const Node* find(const std::function<bool(const Node&)>& match) const;
  std::vector<const Node*> findAll(const std::function<bool(const Node&)>& match) const;
  const Node* find(const std::string& wantedRole, const std::string& wantedName) const;
};

// The object's tree as a reader's user hears it walked: children read to
// the end. Menus' popups are read too, closed or not.
Node Read(const Object& object);

// One line per object: `indent role "name" [states] {relations} (table r x c)`.
std::string Dump(const Node& node, int indent = 0);

// Runs the default main context (where libatspi and this process's Qt
// receive) until `done` is true or `bound` has passed; looks at `done` after
// everything received and at least every 50 ms. Whether `done` held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(30));

// Handles whatever has been received so far without waiting for more.
void Drain();

// An event as received, with what its source said of itself then.
struct Event {
  std::string type;  // "object:property-change:accessible-name"
  int detail1 = 0;
  int detail2 = 0;
  std::string data;  // a string carried by the event, if any
  Object source;
  std::string role;
  std::string name;
  pid_t pid = 0;
};

// Records the events of the given types from every application from the
// moment it is made until it goes.
class Events {
 public:
  explicit Events(const std::vector<std::string>& types);
  ~Events();
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  const std::vector<Event>& all() const { return events_; }
  // Those of process `pid` whose type begins with `prefix`.
  std::vector<Event> of(pid_t pid, const std::string& prefix = {}) const;
  void clear() { events_.clear(); }

 private:
  static void Received(AtspiEvent* event, void* self);

  AtspiEventListener* listener_;
  std::vector<std::string> types_;
  std::vector<Event> events_;
};

// The application of process `pid` on the registry's desktop.
Object FindApplication(pid_t pid);

// The answer to an action invoked without waiting for it, as it arrives.
struct Answer {
  bool answered = false;
  std::string error;  // the error's name, if the call failed
};

// Invokes the action `name` of `object` and returns at once; the answer is
// filled in when it arrives (while the main context runs). Null, with the
// reason in `why`, if the object has no such action. A reader that waits for
// every answer is kept waiting by an action that runs a modal dialog before
// it answers; this one goes on, and can tell.
std::shared_ptr<Answer> StartAction(const Object& object, const std::string& name, std::string& why);

// Replaces the text of an editable text object.
bool SetText(const Object& object, const std::string& text, std::string& why);

// Whether a process answering on the accessibility bus can be reached:
// empty if so, else what stands in the way.
std::string BusProblem();

}  // namespace zelmora::atspi_test
