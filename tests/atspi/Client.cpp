// libatspi calls with their references and errors looked after; every read
// goes to the application itself (no cache), so a check sees what the game
// answers now.
#include "Client.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace zelmora::atspi_test {
namespace {

// Frees a GError left by a call and says what it was.
std::string Taken(GError*& error) {
  // No error gives an empty string, so callers may hand over their error variable after every call
  // without testing it first.
  if (!error) return {};
  std::string message = error->message ? error->message : "error";
  g_error_free(error);
  // GLib expects a null error on entry to a call, so this reset lets callers reuse one variable
  // across a loop.
  error = nullptr;
  return message;
}

// Takes ownership of a string allocated by GLib: the text is copied before it is freed, and null
// becomes an empty string.
std::string Owned(gchar* text) {
  if (!text) return {};
  std::string value = text;
  g_free(text);
  return value;
}

// The nick is copied while the class reference is held. A value the enum doesn't know comes back
// as its number, so 999 would give "999" instead of failing.
std::string Nick(GType type, int value) {
  auto* enums = static_cast<GEnumClass*>(g_type_class_ref(type));
  const GEnumValue* found = g_enum_get_value(enums, value);
  std::string nick = found ? found->value_nick : std::to_string(value);
  g_type_class_unref(enums);
  return nick;
}

// A failed read yields "? (message)" as the role, so it shows up in a dump and doesn't pass for an
// ordinary role name.
std::string RoleOf(AtspiAccessible* accessible) {
  GError* error = nullptr;
  const AtspiRole role = atspi_accessible_get_role(accessible, &error);
  if (error) return "? (" + Taken(error) + ")";
  return Owned(atspi_role_get_name(role));
}

// The error is dropped here, so a name that could not be read looks the same as an empty one.
std::string NameOf(AtspiAccessible* accessible) {
  GError* error = nullptr;
  std::string name = Owned(atspi_accessible_get_name(accessible, &error));
  Taken(error);
  return name;
}

std::vector<std::string> StatesOf(AtspiAccessible* accessible) {
  std::vector<std::string> states;
  AtspiStateSet* set = atspi_accessible_get_state_set(accessible);
  if (!set) return states;
  GArray* list = atspi_state_set_get_states(set);
  for (guint i = 0; list && i < list->len; ++i) {
    states.push_back(Nick(atspi_state_type_get_type(), g_array_index(list, AtspiStateType, i)));
  }
  if (list) g_array_free(list, TRUE);
  g_object_unref(set);
  // Sorting makes the list independent of the order in which the set reports its states, so dumps
  // can be compared.
  std::sort(states.begin(), states.end());
  return states;
}

// Positions matter: StartAction sends an entry's place in this list as the action's index. A name
// that can't be read is therefore still pushed, as an empty string, so that those after it don't
// shift.
std::vector<std::string> ActionsOf(AtspiAccessible* accessible) {
  std::vector<std::string> names;
  AtspiAction* action = atspi_accessible_get_action_iface(accessible);
  if (!action) return names;
  GError* error = nullptr;
  const gint count = atspi_action_get_n_actions(action, &error);
  Taken(error);
  for (gint i = 0; i < count; ++i) {
    names.push_back(Owned(atspi_action_get_action_name(action, i, &error)));
    Taken(error);
  }
  g_object_unref(action);
  return names;
}

// Gives one entry per target, so a relation with two targets yields two entries with the same
// prefix. A target that can't be had is written as "?".
std::vector<std::string> RelationsOf(AtspiAccessible* accessible) {
  std::vector<std::string> relations;
  GError* error = nullptr;
  GArray* set = atspi_accessible_get_relation_set(accessible, &error);
  Taken(error);
  for (guint i = 0; set && i < set->len; ++i) {
    AtspiRelation* relation = g_array_index(set, AtspiRelation*, i);
    const std::string type = Nick(atspi_relation_type_get_type(), atspi_relation_get_relation_type(relation));
    const gint targets = atspi_relation_get_n_targets(relation);
    for (gint t = 0; t < targets; ++t) {
      AtspiAccessible* target = atspi_relation_get_target(relation, t);
      relations.push_back(type + ":" + (target ? NameOf(target) : std::string("?")));
      if (target) g_object_unref(target);
    }
    // Freeing the array below releases only its storage, so each relation is released here.
    g_object_unref(relation);
  }
  if (set) g_array_free(set, TRUE);
  return relations;
}

// An empty result means that the object has no table interface at all, which is different from a
// table of 0 rows; Dump prints a table only when there is a value.
std::optional<std::pair<int, int>> TableOf(AtspiAccessible* accessible) {
  AtspiTable* table = atspi_accessible_get_table_iface(accessible);
  if (!table) return std::nullopt;
  GError* error = nullptr;
  const int rows = atspi_table_get_n_rows(table, &error);
  Taken(error);
  const int columns = atspi_table_get_n_columns(table, &error);
  Taken(error);
  g_object_unref(table);
  return std::pair{rows, columns};
}

std::optional<Rect> ExtentsOf(AtspiAccessible* accessible) {
  AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
  if (!component) return std::nullopt;
  GError* error = nullptr;
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(component);
  // A failed call gives an empty rectangle and the error both.
  if (!rect || error) {
    // Both failures share this path: Taken accepts a null error and g_free accepts a null pointer.
    Taken(error);
    g_free(rect);
    return std::nullopt;
  }
  const Rect extents{rect->x, rect->y, rect->width, rect->height};
  g_free(rect);
  return extents;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

// Does nothing on purpose. Its firing is what ends a blocking pass of the main context in WaitFor,
// and continuing keeps the source alive until WaitFor removes it.
gboolean Wake(gpointer) { return G_SOURCE_CONTINUE; }

dbus_int32_t AnswerSlot() {
  // libdbus requires -1 in a slot variable that is not yet allocated. One slot serves all calls,
  // because each pending call stores its own value under it.
  static dbus_int32_t slot = -1;
  if (slot < 0) dbus_pending_call_allocate_data_slot(&slot);
  return slot;
}

}  // namespace

Object::Object(AtspiAccessible* accessible) : accessible_(accessible) {}
// Each copy holds a reference of its own, so copies can be destroyed in any order.
Object::Object(const Object& other) : accessible_(other.accessible_) {
  if (accessible_) g_object_ref(accessible_);
}
Object& Object::operator=(const Object& other) {
  if (this != &other) {
    // The copy takes the new reference first; after the swap it carries the old one, which its
    // destructor releases.
    Object copy(other);
    std::swap(accessible_, copy.accessible_);
  }
  return *this;
}
Object::Object(Object&& other) noexcept : accessible_(std::exchange(other.accessible_, nullptr)) {}
Object& Object::operator=(Object&& other) noexcept {
  // The old reference moves into `other` and is released when that goes, not at this point.
  std::swap(accessible_, other.accessible_);
  return *this;
}
Object::~Object() {
  if (accessible_) g_object_unref(accessible_);
}

bool Node::has(const std::string& state) const {
  return std::find(states.begin(), states.end(), state) != states.end();
}

// Checks the node before its children. The pointer returned points into this tree, so it is good
// only while the tree lives and its child lists stay unchanged.
const Node* Node::find(const std::function<bool(const Node&)>& match) const {
  if (match(*this)) return this;
  for (const Node& child : children) {
    if (const Node* found = child.find(match)) return found;
  }
  return nullptr;
}

// Keeps the same parent-first order as find, and goes on below a node that matched, so nested
// matches are all returned.
std::vector<const Node*> Node::findAll(const std::function<bool(const Node&)>& match) const {
  std::vector<const Node*> found;
  if (match(*this)) found.push_back(this);
  for (const Node& child : children) {
    for (const Node* below : child.findAll(match)) found.push_back(below);
  }
  return found;
}

const Node* Node::find(const std::string& wantedRole, const std::string& wantedName) const {
  return find([&](const Node& node) { return node.role == wantedRole && node.name == wantedName; });
}

// `depth` is the number of levels to read below the object: 0 reads the object alone, 1 adds its
// children without theirs. A negative depth counts away from 0, so the walk ends only where there
// are no more children.
Node Read(const Object& object, int depth) {
  Node node;
  // The node keeps its own reference, so it can still be acted on after the walk.
  node.object = object;
  AtspiAccessible* accessible = object.get();
  if (!accessible) return node;
  node.role = RoleOf(accessible);
  node.name = NameOf(accessible);
  node.states = StatesOf(accessible);
  node.actions = ActionsOf(accessible);
  node.relations = RelationsOf(accessible);
  node.table = TableOf(accessible);
  if (node.role != "application") node.extents = ExtentsOf(accessible);
  if (depth == 0) return node;
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(accessible, &error);
  Taken(error);
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, &error);
    // A placeholder stands in for a child that can't be fetched, so later siblings keep their
    // index and the gap is visible in a dump. Its object is null, and Taken clears the error for
    // the next pass.
    if (!child) {
      Node missing;
      missing.role = "? (child " + std::to_string(i) + ": " + Taken(error) + ")";
      node.children.push_back(std::move(missing));
      continue;
    }
    node.children.push_back(Read(Object(child), depth - 1));
  }
  return node;
}

// Each level adds two spaces. A button one level down might read `  push button "OK" [focusable
// showing] {}`. Actions and extents are not printed.
std::string Dump(const Node& node, int indent) {
  std::ostringstream out;
  out << std::string(static_cast<std::size_t>(indent) * 2, ' ') << node.role << " \"" << node.name << "\" ["
      << Joined(node.states) << "] {" << Joined(node.relations) << "}";
  if (node.table) out << " (table " << node.table->first << " x " << node.table->second << ")";
  out << '\n';
  for (const Node& child : node.children) out << Dump(child, indent + 1);
  return out.str();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The loop below blocks until something is dispatched; without this timer a quiet bus could hold
  // it past the deadline.
  const guint wake = g_timeout_add(50, Wake, nullptr);
  // The condition is tested before anything is dispatched, so one that already holds returns at
  // once, even with a bound of zero.
  bool held = done();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(wake);
  return held;
}

void Drain() {
  // A non-blocking pass returns false when it dispatched nothing, which ends the loop.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The listener keeps a bare pointer to this object, which must therefore stay at its address. A
// type that can't be registered is logged and the others are still recorded.
Events::Events(const std::vector<std::string>& types)
    : listener_(atspi_event_listener_new(Received, this, nullptr)), types_(types) {
  for (const std::string& type : types_) {
    GError* error = nullptr;
    if (!atspi_event_listener_register(listener_, type.c_str(), &error)) {
      g_warning("cannot listen to %s: %s", type.c_str(), Taken(error).c_str());
    }
  }
}

Events::~Events() {
  // Deregistering needs the same type strings as registering, which is why they are kept. It comes
  // before the listener is released.
  for (const std::string& type : types_) {
    GError* error = nullptr;
    atspi_event_listener_deregister(listener_, type.c_str(), &error);
    Taken(error);
  }
  g_object_unref(listener_);
}

void Events::Received(AtspiEvent* event, void* self) {
  Event seen;
  seen.type = event->type ? event->type : "";
  seen.detail1 = event->detail1;
  seen.detail2 = event->detail2;
  // The value may hold something other than a string, or a null string; both leave `data` empty.
  if (G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data)) {
    seen.data = g_value_get_string(&event->any_data);
  }
  if (event->source) {
    // The event owns its source and is freed below, while Object takes over a reference, so one is
    // added for it.
    seen.source = Object(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
    seen.role = RoleOf(event->source);
    seen.name = NameOf(event->source);
    GError* error = nullptr;
    seen.pid = static_cast<pid_t>(atspi_accessible_get_process_id(event->source, &error));
    Taken(error);
  }
  static_cast<Events*>(self)->events_.push_back(std::move(seen));
  // The callback owns the event, so it is freed once everything needed has been copied out.
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

std::vector<Event> Events::of(pid_t pid, const std::string& prefix) const {
  std::vector<Event> found;
  for (const Event& event : events_) {
    // Searching backwards from position 0 can match only at the start, so "object:state-changed"
    // accepts "object:state-changed:focused", and an empty prefix accepts every type.
    if (event.pid == pid && event.type.rfind(prefix, 0) == 0) found.push_back(event);
  }
  return found;
}

// `name` is cleared first, so a null result never leaves the name of an earlier cell behind.
Object CellAt(const Object& table, int row, int column, std::string& name) {
  name.clear();
  AtspiTable* cells = table ? atspi_accessible_get_table_iface(table.get()) : nullptr;
  if (!cells) return {};
  GError* error = nullptr;
  Object cell(atspi_table_get_accessible_at(cells, row, column, &error));
  Taken(error);
  g_object_unref(cells);
  if (cell) name = NameOf(cell.get());
  return cell;
}

// Returns a null object when no application on the desktop reports this process id, so a caller
// can ask again later. Wrapping each child in an Object releases those passed over.
Object FindApplication(pid_t pid) {
  Object desktop(atspi_get_desktop(0));
  if (!desktop) return {};
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
  Taken(error);
  for (gint i = 0; i < count; ++i) {
    Object app(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
    Taken(error);
    if (!app) continue;
    const auto owner = static_cast<pid_t>(atspi_accessible_get_process_id(app.get(), &error));
    Taken(error);
    if (owner == pid) {
      // A reader reads the game as it is, not as it was.
      atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
      return app;
    }
  }
  return {};
}

bool SetText(const Object& object, const std::string& text, std::string& why) {
  AtspiEditableText* editable = object ? atspi_accessible_get_editable_text_iface(object.get()) : nullptr;
  if (!editable) {
    why = "not editable";
    return false;
  }
  GError* error = nullptr;
  const bool done = atspi_editable_text_set_text_contents(editable, text.c_str(), &error);
  // Left empty when the call reports no error, so text from an earlier failure doesn't linger.
  why = Taken(error);
  g_object_unref(editable);
  return done;
}

namespace {

void Answered(DBusPendingCall* pending, void* flag) {
  DBusMessage* reply = dbus_pending_call_steal_reply(pending);
  auto* answer = static_cast<Answer*>(flag);
  // An error reply counts as an answer too, including the one libdbus makes itself when the time
  // limit runs out; `error` tells the two apart.
  answer->answered = true;
  if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
    answer->error = dbus_message_get_error_name(reply) ? dbus_message_get_error_name(reply) : "error";
  }
  if (reply) dbus_message_unref(reply);
}

// Deletes only the pending call's share. The Answer lives on while the caller of StartAction still
// holds its own.
void Forget(void* flag) { delete static_cast<std::shared_ptr<Answer>*>(flag); }

}  // namespace

std::shared_ptr<Answer> StartAction(const Object& object, const std::string& name, std::string& why) {
  const std::vector<std::string> actions = object ? ActionsOf(object.get()) : std::vector<std::string>{};
  const auto found = std::find(actions.begin(), actions.end(), name);
  if (found == actions.end()) {
    why = "no action " + name;
    return nullptr;
  }
  auto* accessible = ATSPI_OBJECT(object.get());
  if (!accessible->app || !accessible->app->bus || !accessible->app->bus_name) {
    why = "the object has no application";
    return nullptr;
  }
  DBusMessage* call =
      dbus_message_new_method_call(accessible->app->bus_name, accessible->path, "org.a11y.atspi.Action", "DoAction");
  // The call takes a position, not a name: with actions {"Press", "SetFocus"}, "SetFocus" is sent
  // as 1.
  const dbus_int32_t index = static_cast<dbus_int32_t>(found - actions.begin());
  dbus_message_append_args(call, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID);
  DBusPendingCall* pending = nullptr;
  auto answer = std::make_shared<Answer>();
  // libdbus can report success and still give no pending call when the connection is closed, so
  // both are checked. The limit is 120000 ms, which leaves room for an action that answers late.
  if (!dbus_connection_send_with_reply(accessible->app->bus, call, &pending, 120000) || !pending) {
    dbus_message_unref(call);
    why = "the call could not be sent";
    return nullptr;
  }
  dbus_message_unref(call);
  // The pending call keeps the answer alive until it is answered or gone.
  dbus_pending_call_set_notify(pending, Answered, answer.get(), nullptr);
  // The notification gets a bare pointer, so this heap-held share keeps the Answer valid even if
  // the caller drops its own before the reply.
  dbus_pending_call_set_data(pending, AnswerSlot(), new std::shared_ptr<Answer>(answer), Forget);
  dbus_pending_call_unref(pending);
  // Sending only queues the message; flushing writes it out now, without waiting for the main
  // context to run.
  dbus_connection_flush(accessible->app->bus);
  return answer;
}

std::string BusProblem() {
  Object desktop(atspi_get_desktop(0));
  if (!desktop) return "no desktop on the accessibility bus";
  GError* error = nullptr;
  // Having a desktop object doesn't prove that the registry responds, so a real call is made. The
  // count is ignored; only the error matters.
  atspi_accessible_get_child_count(desktop.get(), &error);
  if (error) return "the registry does not answer: " + Taken(error);
  return {};
}

}  // namespace zelmora::atspi_test
