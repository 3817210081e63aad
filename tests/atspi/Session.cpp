// Starting the game for a reader, and the player's moves over the bus.
#include "Session.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include "Board.h"
#include "ChildProcess.h"

namespace zelmora::atspi_test {

// clickTile waits for the accessible-name type among the received events, so an Events object
// registered without it would leave each click unconfirmed until the wait ran out. The list is
// built once and lives for the whole run, so the reference stays valid.
const std::vector<std::string>& ListenedEvents() {
  static const std::vector<std::string> types = {"object:property-change:accessible-name",
                                                 "window:create",
                                                 "window:activate",
                                                 "window:destroy",
                                                 "object:state-changed:showing",
                                                 "object:state-changed:focused",
                                                 "object:children-changed"};
  return types;
}

// A failed read marks the test as failed but still returns the record, so the caller goes on with
// whatever the read left in it. An ASSERT cannot be used here, as it needs a function that returns
// nothing.
StageRecord Stage(int n) {
  const ReadResult read = ReadStageRecord(ZELMORA_DATA_DIR "/Stage.dat", n);
  EXPECT_EQ(read.error, ReadError::None) << "stage " << n;
  return read.record;
}

std::string Utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

// 0 is answered without opening the stage file. For the others the white space at both ends is cut
// off before the conversion to UTF-8.
std::string Password(int n) {
  if (n == 0) return "なし";
  return QString::fromStdU16String(Stage(n).Password).trimmed().toStdString();
}

// Tiles are numbered from 0 down each column but read from 1: index 7 is row 2, column 1, and
// gives "3行目 2列目 ". The closing space belongs to the name, since TileName puts the colour straight
// after it.
std::string TilePlace(int index) {
  return std::to_string(TileRow(index) + 1) + "行目 " + std::to_string(TileColumn(index) + 1) + "列目 ";
}

std::string TileName(int index, std::int16_t cell) { return TilePlace(index) + (cell == kBlue ? "青" : "赤"); }

// Each step needs the one before it. The first to fail leaves its reason in problem_ and returns
// without throwing, so application_ may still be empty then and a test must look at problem()
// first.
Session::Session(Events& events) : events_(events) {
  if (!runtime_.isValid()) {
    problem_ = "no runtime folder";
    return;
  }
  // The game has a runtime folder, and so a lock, of its own; it draws on
  // the test's X display and answers on its session's accessibility bus.
  forms::test::Limit(game_, {240, 4096},
                     {QStringLiteral("XDG_RUNTIME_DIR=") + runtime_.path(), QStringLiteral("QT_QPA_PLATFORM=xcb"),
                      QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"), QStringLiteral("QT_ACCESSIBILITY=1")});
  game_.setProcessChannelMode(QProcess::ForwardedChannels);
  // ZELMORA_ATSPI_PROGRAM reads another build of the game with these tests.
  const QString program = qEnvironmentVariable("ZELMORA_ATSPI_PROGRAM", QStringLiteral(ZELMORA_PROGRAM));
  game_.start(program, {});
  // This shows only that the process exists. Its entry on the accessibility bus comes later and is
  // waited for below.
  if (!game_.waitForStarted()) {
    problem_ = "the game did not start: " + game_.errorString().toStdString();
    return;
  }
  // The local hides the member function of the same name, hence `this->`.
  const pid_t pid = this->pid();
  // The search goes by process id, so another copy of the game on the same desktop is not taken
  // for this one. Each try stores its result in application_, which therefore holds the object
  // when the wait succeeds.
  if (!WaitFor([&] { return static_cast<bool>(application_ = FindApplication(pid)); }, std::chrono::seconds(60))) {
    problem_ = "the game (pid " + std::to_string(pid) + ") never showed up on the registry's desktop";
    return;
  }
  // The application can be registered before its window is ready, so the start button is waited
  // for as well.
  if (!window("Zelmora", "ゲームスタート", std::chrono::seconds(60)).object) {
    problem_ = "no start window on the bus; the application reads:\n" + Dump(read());
  }
}

// Killing works whatever window the game has open. Waiting for the end keeps the runtime folder,
// destroyed after this body, from being removed under a live process.
Session::~Session() {
  if (game_.state() != QProcess::NotRunning) {
    game_.kill();
    game_.waitForFinished();
  }
}

// Each try reads the whole tree afresh, so the result is a snapshot that does not follow later
// changes. When the time runs out `found` is still empty, which is why WaitFor's own result is not
// needed.
Node Session::window(const std::string& title, const std::string& text, std::chrono::milliseconds bound) {
  Node found;
  WaitFor(
      [&] {
        Node app = read();
        for (Node& child : app.children) {
          if (child.name != title || !child.has("showing")) continue;
          if (!text.empty() && !child.find([&](const Node& n) { return n.name == text; })) continue;
          found = std::move(child);
          return true;
        }
        return false;
      },
      bound);
  return found;
}

namespace {

// "終了(X)" without its "(X)": a control is read either way, its key told
// apart or not.
std::string WithoutKey(const std::string& name) {
  const std::size_t open = name.rfind('(');
  // Only a single byte between the last pair of brackets counts as a key. "終了(X)" has its bracket
  // at byte 6 and is 9 bytes long, so it becomes "終了"; a longer text in brackets stays part of the
  // name.
  if (open == std::string::npos || name.size() != open + 3 || name.back() != ')') return name;
  return name.substr(0, open);
}

bool SameControl(const std::string& listed, const std::string& wanted) {
  return listed == wanted || WithoutKey(listed) == WithoutKey(wanted);
}

}  // namespace

std::shared_ptr<Answer> Session::press(const std::string& title, const std::string& control) {
  return invoke(title, control, false);
}

std::shared_ptr<Answer> Session::menu(const std::string& title, const std::string& item) {
  return invoke(title, item, true);
}

std::shared_ptr<Answer> Session::invoke(const std::string& title, const std::string& control, bool menuItem) {
  const auto matches = [&](const Node& n) {
    // The role keeps a button and a menu item of the same name apart, and the need for an action
    // passes over plain labels with that text.
    return SameControl(n.name, control) && (n.role == "menu item") == menuItem &&
           std::any_of(n.actions.begin(), n.actions.end(),
                       [](const std::string& a) { return a == "Press" || a == "Click"; });
  };
  const Node* target = nullptr;
  Node window;
  WaitFor([&] {
    Node app = read();
    for (Node& child : app.children) {
      if (child.name != title || !child.has("showing") || !child.find(matches)) continue;
      window = std::move(child);
      // Looked up again after the move, so that `target` points into `window`, which outlives the
      // lambda, and not into `app`, which does not.
      target = window.find(matches);
      return true;
    }
    return false;
  });
  if (!target) {
    ADD_FAILURE() << "nothing to press named \"" << control << "\" in a window \"" << title << "\"; the game reads:\n"
                  << Dump(read());
    return nullptr;
  }
  std::string why;
  // `matches` has made sure that one of the two actions is there; "Press" is preferred where a
  // control has both.
  const std::string action =
      std::find(target->actions.begin(), target->actions.end(), "Press") != target->actions.end() ? "Press" : "Click";
  std::shared_ptr<Answer> answer = StartAction(target->object, action, why);
  if (!answer) ADD_FAILURE() << action << " on \"" << control << "\": " << why;
  return answer;
}

void Session::type(const std::string& title, const std::string& text) {
  const Node window = this->window(title);
  // The first object with one of these roles is taken, so a window with several text boxes gives
  // no choice between them. If the window never came, the empty node has no box and the failure
  // below reports it.
  const Node* box =
      window.find([](const Node& n) { return n.role == "password text" || n.role == "entry" || n.role == "text"; });
  if (!box) {
    ADD_FAILURE() << "no text box in \"" << title << "\":\n" << Dump(window);
    return;
  }
  std::string why;
  if (!SetText(box->object, text, why)) ADD_FAILURE() << "typing into \"" << title << "\": " << why;
}

void Session::clickTile(int index, int count) {
  const std::string place = TilePlace(index);
  // The start window has the title "Zelmora" too; the text "ギブアップ" picks out the game window.
  const Node game = window("Zelmora", "ギブアップ");
  // The name is compared only at its start, because the colour that follows changes with every
  // flip.
  const Node* tile = game.find([&](const Node& n) { return n.name.rfind(place, 0) == 0 && !n.actions.empty(); });
  if (!tile) {
    ADD_FAILURE() << "no tile " << place << "in the game window:\n" << Dump(game);
    return;
  }
  // Counter events of an earlier click must be in before `before` is taken, or a late one would
  // pass for the answer to this click.
  settle();
  const std::size_t before = events_.all().size();
  std::string why;
  if (!StartAction(tile->object, "Press", why)) {
    ADD_FAILURE() << "pressing " << place << ": " << why;
    return;
  }
  // The counter says the click was counted. Its name is read as the event
  // arrives, and the click that clears a stage may already have loaded the
  // next one and set it back to 0 by then.
  const std::string counted = "クリック回数 " + std::to_string(count);
  const bool seen = WaitFor([&] {
    // The list grows while WaitFor runs, so every try goes through it again from `before`.
    for (std::size_t i = before; i < events_.all().size(); ++i) {
      const Event& event = events_.all()[i];
      if (event.pid == pid() && event.type == "object:property-change:accessible-name" &&
          (event.data == counted || event.name.rfind("クリック回数 ", 0) == 0)) {
        return true;
      }
    }
    return false;
  });
  if (seen) return;
  std::string heard;
  for (std::size_t i = before; i < events_.all().size(); ++i) {
    const Event& event = events_.all()[i];
    heard += event.type + " " + event.role + " \"" + event.name + "\" " + event.data + "\n";
  }
  ADD_FAILURE() << "the counter never read " << counted << " after " << place << "; heard:\n" << heard;
}

void Session::solve(const StageRecord& stage) {
  // Only the first MinCount entries of the solution are played. The expected counts run from 1, so
  // the game's counter must stand at 0 on entry.
  for (int k = 0; k < stage.MinCount; ++k) clickTile(stage.Solution[static_cast<std::size_t>(k)], k + 1);
}

void Session::settle() {
  // Any call answered by the game will do.
  GError* error = nullptr;
  atspi_accessible_get_child_count(application_.get(), &error);
  // An error is dropped: only the round trip matters here, not the number of children.
  if (error) g_error_free(error);
  // Drain comes after the round trip; called earlier, it could miss signals still on their way.
  Drain();
}

}  // namespace zelmora::atspi_test
