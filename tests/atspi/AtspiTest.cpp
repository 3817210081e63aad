// What a screen reader finds in the game, read over the accessibility bus
// from the running program as a reader reads it: each window's role, title
// and reading order, the board as a 5 x 5 table, the stage information's
// values tied to their captions, the events of one click, and every message
// a player meets announced as it opens.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "Board.h"
#include "BuildSettings.h"
#include "Keyboard.h"
#include "Session.h"

namespace zelmora::atspi_test {

// Set by main() when the bus cannot be reached and no desktop is required.
extern std::string g_noBus;

namespace {

using Step = std::function<void(Session&)>;

// The windows a player meets, each reached from a fresh start.
void StartGame(Session& s) {
  // Waits for the stage information as well as pressing the button, so a step that follows finds
  // that window open. What window() returns is dropped here; a caller that depends on the window
  // looks it up again and checks it.
  s.press("Zelmora", "ゲームスタート");
  s.window("ステージ情報", "OK");
}
// Goes through StartGame and closes the stage information. The wait is for the give-up button
// because the start window and the game window share the title "Zelmora" and differ only in what
// they hold.
void InGame(Session& s) {
  StartGame(s);
  s.press("ステージ情報", "OK");
  s.window("Zelmora", "ギブアップ");
}
// Needs a main window whose menu offers the continue item. It returns right after OK without
// waiting, because the outcome depends on `typed`: Password(34) leads to the stage information of
// the last stage, Password(35) to the stage select, "zzz" to the not-found box and kReplayCode to
// a question.
void Continue(Session& s, const std::string& typed) {
  s.menu("Zelmora", "続きからはじめる");
  s.window("パスワード入力", "OK");
  s.type("パスワード入力", typed);
  s.press("パスワード入力", "OK");
}

// Roles that only hold other objects. Readable leaves such a node out of its list but still goes
// down into its children, so a role missing from this set would be checked as if it were read out
// itself.
bool IsContainer(const Node& node) {
  static const std::set<std::string> containers = {"filler", "panel", "frame",    "dialog",
                                                   "alert",  "table", "grouping", "application"};
  return containers.count(node.role) > 0;
}

bool IsMenu(const Node& node) { return node.role == "menu bar" || node.role == "popup menu" || node.role == "menu"; }

// The objects a reader reads in a window, in the order listed: menus and a
// list's closed popup are read when opened, so not here.
void Readable(const Node& node, std::vector<const Node*>& out) {
  // The order of these tests matters: a menu is dropped together with everything below it, a
  // container is skipped but entered, and a combo box is listed itself while its children are not.
  if (IsMenu(node)) return;
  if (!IsContainer(node)) out.push_back(&node);
  if (node.role == "combo box") return;
  for (const Node& child : node.children) Readable(child, out);
}

// Whether `b` comes before `a` on the screen: on an earlier line, or on the
// same line further left. Two objects share a line when the middle of each
// lies within the other's height.
bool ReadBefore(const Rect& b, const Rect& a) {
  // Both middles must fit. With a at y 10, height 20 and b at y 14, height 10, the middles 20 and
  // 19 each lie in the other's span, so x decides. A list at y 0, height 100 beside a label at y
  // 0, height 20 shares no line: the list's middle, 50, is outside the label, so the label, with
  // middle 10, comes first.
  const int middleA = a.y + a.height / 2;
  const int middleB = b.y + b.height / 2;
  const bool sameLine = middleA >= b.y && middleA < b.y + b.height && middleB >= a.y && middleB < a.y + a.height;
  // Strict, so two objects with the same left edge count as neither before the other and are not
  // reported.
  if (sameLine) return b.x < a.x;
  return middleB < middleA;
}

// Names an object and its place for failure messages; one without extents is marked as nowhere
// instead of being read through an empty optional.
std::string Where(const Node& node) {
  if (!node.extents) return node.role + " \"" + node.name + "\" (nowhere)";
  const Rect& r = *node.extents;
  return node.role + " \"" + node.name + "\" at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height);
}

// One window to check. The title alone does not identify it, since the start window, the game
// window and both questions are all called "Zelmora"; `text` tells them apart. `reach` runs on a
// new session, so no case relies on what an earlier one left open.
struct WindowCase {
  const char* what;
  Step reach;
  std::string role;
  std::string title;
  std::string text;  // an object only this window holds
  // The application's windows then, as (role, title), the one checked first.
  std::vector<std::pair<std::string, std::string>> open;
};

// Built once, on the first call, and then shared by reference. The strings are matched against
// what the game exposes, full-width characters and punctuation included.
const std::vector<WindowCase>& WindowCases() {
  static const std::vector<WindowCase> cases = {
      {"start window", [](Session&) {}, "frame", "Zelmora", "ゲームスタート", {{"frame", "Zelmora"}}},
      {"game window", InGame, "frame", "Zelmora", "ギブアップ", {{"frame", "Zelmora"}}},
      {"stage information",
       StartGame,
       "dialog",
       "ステージ情報",
       "ステージ ：",
       {{"dialog", "ステージ情報"}, {"frame", "Zelmora"}}},
      {"options",
       [](Session& s) {
         InGame(s);
         s.menu("Zelmora", "オプション");
       },
       "dialog",
       "オプション設定",
       "難易度１",
       {{"dialog", "オプション設定"}, {"frame", "Zelmora"}}},
      {"password entry",
       [](Session& s) {
         InGame(s);
         s.menu("Zelmora", "続きからはじめる");
       },
       "dialog",
       "パスワード入力",
       "パスワード：",
       {{"dialog", "パスワード入力"}, {"frame", "Zelmora"}}},
      {"stage select",
       [](Session& s) {
         InGame(s);
         Continue(s, Password(35));
       },
       "dialog",
       "ステージセレクト",
       "遊びたいステージを選んでください。",
       {{"dialog", "ステージセレクト"}, {"frame", "Zelmora"}}},
      {"password notice",
       [](Session& s) {
         // Solving the stage with its recorded solution takes the minimum number of clicks, which
         // is what brings up the password notice.
         InGame(s);
         s.solve(Stage(1));
       },
       "dialog",
       "パスワード",
       "最小カウントでクリアーです。",
       {{"dialog", "パスワード"}, {"frame", "Zelmora"}}},
      {"version box",
       [](Session& s) {
         InGame(s);
         s.menu("Zelmora", "バージョン情報(A)");
       },
       "dialog",
       "バージョン情報",
       "ＺＥＬＭＯＲＡ",
       {{"dialog", "バージョン情報"}, {"frame", "Zelmora"}}},
      {"IQ result",
       [](Session& s) {
         // Starts the IQ mode, closes the stage information, gives up, confirms, and closes the
         // result notice; only then does the result window open. The main window is not listed
         // beside it, so `open` holds the dialog alone.
         s.press("Zelmora", "ＩＱ診断モード");
         s.press("ステージ情報", "OK");
         s.press("Zelmora", "ギブアップ");
         s.press("Zelmora", "はい(Y)");
         s.press("Zelmora", "OK");
       },
       "dialog",
       "IQ診断結果",
       "あなたの ＩＱ は ････",
       {{"dialog", "IQ診断結果"}}},
      {"give-up question",
       [](Session& s) {
         InGame(s);
         s.press("Zelmora", "ギブアップ");
       },
       "alert",
       "Zelmora",
       "本当にギブアップしますか？",
       {{"alert", "Zelmora"}, {"frame", "Zelmora"}}},
      {"quit question",
       [](Session& s) {
         InGame(s);
         s.menu("Zelmora", "終了(X)");
       },
       "alert",
       "Zelmora",
       "終了しますか？",
       {{"alert", "Zelmora"}, {"frame", "Zelmora"}}},
      {"password not found",
       [](Session& s) {
         InGame(s);
         Continue(s, "zzz");
       },
       // The entry closes once the player has read the box.
       "alert",
       "パスワード",
       "見つかりません。",
       {{"alert", "パスワード"}, {"dialog", "パスワード入力"}, {"frame", "Zelmora"}}},
      {"failure",
       [](Session& s) {
         InGame(s);
         // Tile 0 twice changes nothing and costs two clicks each time.
         const StageRecord stage = Stage(1);
         // The running number of the click, from 1, which clickTile is given with each tile.
         int count = 0;
         // MinCount + 1 rounds of two clicks plus the solution make 3 * MinCount + 2 clicks, two
         // more than the clear condition of 3 * MinCount that the stage information shows. With a
         // MinCount of 5 that is 12 + 5 = 17 against 15. The solution still works afterwards
         // because each round leaves the board as it was.
         for (int k = 0; k <= stage.MinCount; ++k) {
           s.clickTile(0, ++count);
           s.clickTile(0, ++count);
         }
         for (int k = 0; k < stage.MinCount; ++k) s.clickTile(stage.Solution[static_cast<std::size_t>(k)], ++count);
       },
       "alert",
       "残念････",
       "おしいっ！!  クリック回数が多すぎます。",
       {{"alert", "残念････"}, {"frame", "Zelmora"}}},
  };
  return cases;
}

// Gives each test a listener and a freshly started game. The test groups below are aliases of this
// one class, so they share its set-up yet are reported under their own names. The alias Board
// hides the game's own class of that name, which is why tests spell out zelmora::Board.
class Reader : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also keeps the test body from running. TearDown still runs, with both pointers
    // null, which reset() accepts.
    if (!g_noBus.empty()) GTEST_SKIP() << g_noBus;
    // The listener comes first because the session is built on a reference to it.
    events_ = std::make_unique<Events>(ListenedEvents());
    session_ = std::make_unique<Session>(*events_);
    ASSERT_TRUE(session_->problem().empty()) << session_->problem();
  }
  void TearDown() override {
    // The session goes before the listener it refers to. The members are declared in the order
    // that gives the same sequence if they are destroyed without this.
    session_.reset();
    events_.reset();
  }

  // Looks through the pointer on each call, because some tests replace the session between cases;
  // a reference kept across such a replacement would dangle.
  Session& s() { return *session_; }

  // Made once the bus is known to be there: listening without one aborts.
  std::unique_ptr<Events> events_;
  std::unique_ptr<Session> session_;
};

// Where Tab stops: a table's cells and a group of radio buttons are one
// stop each, whichever of them takes the focus.
std::string Stop(const std::string& role, const std::string& name) {
  if (role == "table cell") return "(the table)";
  if (role == "radio button") return "(the choice)";
  return role + " \"" + name + "\"";
}

// Merges only neighbours that are equal: A, A, B, A becomes A, B, A, so a return to an earlier
// stop stays visible. Two adjacent controls with the same role and name become one stop as well,
// both in the expected order and in the observed one.
std::vector<std::string> Collapsed(const std::vector<std::string>& stops) {
  std::vector<std::string> one;
  for (const std::string& stop : stops) {
    if (one.empty() || one.back() != stop) one.push_back(stop);
  }
  return one;
}

// Tab, pressed on the keyboard, moves the focus through the window's
// controls in the order a reader reads them, round to the first again.
void FocusMovesInReadingOrder(Session& s, Events& events, const std::vector<const Node*>& readable) {
  std::vector<std::string> order;
  // One more than the number of controls, counted before cells and radio buttons are merged, so
  // the walk gets round to its start even if each of them took a Tab of its own. With 25 cells and
  // one button that is 27 presses for two stops, and the walk goes round many times.
  std::size_t presses = 1;
  static const std::set<std::string> controls = {"push button", "table cell",    "radio button", "check box",
                                                 "combo box",   "password text", "text",         "entry"};
  for (const Node* node : readable) {
    // Tab passes over disabled controls, so a control counts only while it is both focusable and
    // sensitive.
    if (!controls.count(node->role) || !node->has("focusable") || !node->has("sensitive")) continue;
    order.push_back(Stop(node->role, node->name));
    ++presses;
  }
  const std::vector<std::string> stops = Collapsed(order);
  // With a single stop the focus has nowhere else to go, and the loop below would wait for an
  // event that need not come.
  if (stops.size() < 2) return;
  std::vector<std::string> moved;
  for (std::size_t k = 0; k < presses; ++k) {
    // Lets events still under way arrive before the list is measured; otherwise a late focus event
    // of the previous press would be taken as the answer to this one.
    s.settle();
    const std::size_t before = events.all().size();
    // A failed ASSERT leaves only this function. The caller carries on with its remaining checks
    // of the same window.
    ASSERT_TRUE(PressKey(kTab)) << "no keyboard on the display";
    std::string reached;
    const bool focused = WaitFor(
        [&] {
          for (std::size_t i = before; i < events.all().size(); ++i) {
            const Event& event = events.all()[i];
            // The pid keeps out focus changes in other programs on the bus, and detail1 is 1 for
            // the object that gains the focus, 0 for the one that loses it.
            if (event.pid == s.pid() && event.type == "object:state-changed:focused" && event.detail1 == 1) {
              reached = Stop(event.role, event.name);
              return true;
            }
          }
          return false;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(focused) << "Tab " << k + 1 << " moved the focus nowhere a reader hears of";
    moved.push_back(reached);
  }
  const std::vector<std::string> walked = Collapsed(moved);
  // Where the focus was before the first Tab is not known, so the expected order starts from the
  // stop that Tab reached. For stops A, B, C and a first stop of C, start is 2 and the indices run
  // 2, 0, 1, 2, giving C, A, B, C.
  const auto start = std::find(stops.begin(), stops.end(), walked.front());
  ASSERT_NE(start, stops.end()) << "Tab reached " << walked.front() << ", which the reader does not read";
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < walked.size(); ++k) {
    expected.push_back(stops[(static_cast<std::size_t>(start - stops.begin()) + k) % stops.size()]);
  }
  EXPECT_EQ(walked, expected) << "the focus, moved by Tab, against the reading order";
}

using Windows = Reader;

// Role, title, reading order, what else the application lists, no object
// for a picture nobody sees.
TEST_F(Windows, EachHasItsRoleTitleAndReadingOrder) {
  for (const WindowCase& c : WindowCases()) {
    SCOPED_TRACE(c.what);
    // Ends the old game before the next one is made. Assigning the new session alone would
    // construct it while the old one was still alive.
    session_.reset();
    session_ = std::make_unique<Session>(*events_);
    ASSERT_TRUE(s().problem().empty()) << s().problem();
    c.reach(s());
    const Node window = s().window(c.title, c.text);
    ASSERT_TRUE(window.object) << "no window \"" << c.title << "\" holding \"" << c.text << "\"; the game reads:\n"
                               << Dump(s().read());
    EXPECT_EQ(window.role, c.role);
    EXPECT_EQ(window.name, c.title);

    // Holds pointers into `window`, which therefore has to outlive each use of this list below.
    std::vector<const Node*> readable;
    Readable(window, readable);
    EXPECT_FALSE(readable.empty());
    // Compares neighbours only. An object without extents drops out of both pairs it belongs to,
    // so the objects on either side of it are not compared with each other.
    for (std::size_t i = 1; i < readable.size(); ++i) {
      const Node& before = *readable[i - 1];
      const Node& after = *readable[i];
      if (!before.extents || !after.extents) continue;
      EXPECT_FALSE(ReadBefore(*after.extents, *before.extents))
          << Where(after) << " is read after " << Where(before) << " but lies before it";
    }
    for (const Node* node : readable) {
      EXPECT_TRUE(node->has("showing") && node->has("visible"))
          << Where(*node) << " is listed but not shown [" << node->states.size() << " states]";
      EXPECT_FALSE(node->role == "image" && !node->has("showing")) << "a hidden picture: " << Where(*node);
    }

    FocusMovesInReadingOrder(s(), *events_, readable);

    const Node app = s().read();
    // A multiset ignores the order in which windows are listed but keeps their number, so a second
    // window with the same role and title still shows up as a difference.
    std::multiset<std::pair<std::string, std::string>> listed;
    for (const Node& child : app.children) listed.insert({child.role, child.name});
    const std::multiset<std::pair<std::string, std::string>> open(c.open.begin(), c.open.end());
    EXPECT_EQ(listed, open) << "the application lists:\n" << Dump(app);
  }
}

// The table below the game window, wherever it lies in it.
const Node* BoardOf(const Node& game) {
  // Matches on the number of cells, so a 1 x 25 table would be found too; the board test checks
  // the shape itself. The pointer leads into `game` and is null when there is no such table.
  return game.find([](const Node& n) { return n.table && n.table->first * n.table->second == kTileCount; });
}

std::string CellName(const Node& table, int row, int column) {
  // Asks through the table interface by row and column, independent of the order in which the
  // window lists its children. A failure comes back as text in parentheses, so the comparison in
  // the test prints the reason instead of a bare mismatch.
  AtspiTable* iface = atspi_accessible_get_table_iface(table.object.get());
  if (!iface) return "(no table)";
  GError* error = nullptr;
  AtspiAccessible* cell = atspi_table_get_accessible_at(iface, row, column, &error);
  // The interface, the cell and the name are each owned by the caller, hence a release for every
  // one of them on the paths where it was obtained.
  g_object_unref(iface);
  if (!cell) {
    std::string why = error ? error->message : "nothing";
    if (error) g_error_free(error);
    return "(" + why + ")";
  }
  gchar* name = atspi_accessible_get_name(cell, nullptr);
  std::string value = name ? name : "";
  g_free(name);
  g_object_unref(cell);
  return value;
}

using Board = Reader;

TEST_F(Board, IsAFiveByFiveTableReadRowByRow) {
  InGame(s());
  const Node game = s().window("Zelmora", "ギブアップ");
  const StageRecord stage = Stage(1);
  // Row by row, as a reader reads the board out.
  std::vector<std::string> expected;
  for (int row = 0; row < kBoardSide; ++row) {
    for (int column = 0; column < kBoardSide; ++column) {
      // The tile number comes from TileAt, so nothing here assumes how the game numbers its tiles.
      // A tile's name depends on its place and on its present colour, which is why the cell's
      // value is passed along.
      expected.push_back(TileName(TileAt(row, column), stage.Cells[static_cast<std::size_t>(TileAt(row, column))]));
    }
  }
  std::vector<std::string> listed;
  for (const Node* tile : game.findAll([](const Node& n) { return n.name.find("行目 ") != std::string::npos; })) {
    listed.push_back(tile->name);
  }
  EXPECT_EQ(listed, expected) << "the tiles as the game window lists them";

  const Node* board = BoardOf(game);
  ASSERT_NE(board, nullptr) << "no 5 x 5 table in the game window:\n" << Dump(game);
  EXPECT_TRUE(board->role == "table" || board->role == "tree table") << board->role;
  EXPECT_EQ(board->table, std::make_pair(kBoardSide, kBoardSide));
  for (int row = 0; row < kBoardSide; ++row) {
    for (int column = 0; column < kBoardSide; ++column) {
      // `expected` was filled row by row, so row 2, column 3 is entry 2 * 5 + 3 = 13. That is a
      // position in this list, not a tile number.
      EXPECT_EQ(CellName(*board, row, column), expected[static_cast<std::size_t>(row * kBoardSide + column)])
          << "cell " << row << "," << column;
    }
  }
}

using StageInformation = Reader;

TEST_F(StageInformation, EachValueIsLabelledByItsCaption) {
  StartGame(s());
  const Node dialog = s().window("ステージ情報", "OK");
  const StageRecord stage = Stage(1);
  // Values are compared exactly, including the trailing spaces of the last one.
  const struct {
    const char* caption;
    std::string value;
  } rows[] = {
      {"ステージ ：", "1"},
      {"難易度 ：", "1"},
      {"最小カウント ：", std::to_string(stage.MinCount)},
      {"クリア条件 ：", std::to_string(stage.MinCount * 3)},
      {"パスワード：", "なし      "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.caption);
    const Node* caption = dialog.find("label", row.caption);
    ASSERT_NE(caption, nullptr) << Dump(dialog);
    // The tie is checked from both ends: the caption must point to the value, and below, exactly
    // one label must point back to the caption and carry that value as its name.
    EXPECT_NE(std::find(caption->relations.begin(), caption->relations.end(), "label-for:" + row.value),
              caption->relations.end())
        << "the caption labels no \"" << row.value << "\"";
    const std::vector<const Node*> values = dialog.findAll([&](const Node& n) {
      return n.role == "label" && std::find(n.relations.begin(), n.relations.end(),
                                            std::string("labelled-by:") + row.caption) != n.relations.end();
    });
    ASSERT_EQ(values.size(), 1u) << "labels labelled by the caption:\n" << Dump(dialog);
    EXPECT_EQ(values.front()->name, row.value);
  }
}

using OneClick = Reader;

// What a reader hears of one click: each tile that changed colour once, the
// counter once, and nothing else that changed name.
TEST_F(OneClick, NamesEachFlippedTileAndTheCounterOnce) {
  InGame(s());
  const int clicked = TileAt(2, 2);
  const char* dumpFile = std::getenv("ZELMORA_ATSPI_DUMP");
  const std::string place = TilePlace(clicked);
  std::string dump =
      "before clicking " + place.substr(0, place.size() - 1) + ":\n" + Dump(s().window("Zelmora", "ギブアップ"));
  // Settling has to come before clearing, or events left over from opening the game would arrive
  // afterwards and be counted as part of the click.
  s().settle();
  events_->clear();

  // A model of the same stage, flipped in the same place, supplies the expected changes: the tiles
  // whose value differs between `before` and `board`.
  zelmora::Board board;
  const StageRecord stage = Stage(1);
  for (std::size_t i = 0; i < board.Cells.size(); ++i) board.Cells[i] = stage.Cells[i];
  const zelmora::Board before = board;
  board.Flip(clicked);
  s().clickTile(clicked, 1);
  s().settle();
  dump += "after:\n" + Dump(s().window("Zelmora", "ギブアップ"));
  if (dumpFile) std::ofstream(dumpFile) << dump;

  std::map<std::string, int> named;
  std::vector<std::string> others;
  for (const Event& event : events_->of(s().pid(), "object:property-change:accessible-name")) {
    // The event's own text is preferred as the name given with the change; the object's name
    // stands in when the event carries none.
    const std::string said = event.data.empty() ? event.name : event.data;
    if (event.role == "image") {
      others.push_back("a picture: " + said);
    } else {
      // Counting by name makes a repeated announcement visible: a tile named twice gives 2 where 1
      // is expected.
      ++named[said];
    }
  }
  std::map<std::string, int> expected;
  for (int i = 0; i < kTileCount; ++i) {
    if (board[static_cast<std::size_t>(i)] != before[static_cast<std::size_t>(i)]) {
      ++expected[TileName(i, board[static_cast<std::size_t>(i)])];
    }
  }
  // Guards the model itself: a click on the middle tile changes five tiles. Were the model to flip
  // nothing, the comparison below would prove little.
  ASSERT_EQ(expected.size(), 5u);
  expected["クリック回数 1"] = 1;
  EXPECT_EQ(named, expected);
  std::string pictures;
  for (const std::string& other : others) pictures += "  " + other + "\n";
  EXPECT_TRUE(others.empty()) << others.size() << " name changes of pictures nobody sees:\n" << pictures;
}

using Actions = Reader;

// A reader calls an action and waits for its answer; one that opens a modal
// window must answer while the window is open, or the reader hangs with it.
TEST_F(Actions, AnswerWhileTheWindowTheyOpenStaysOpen) {
  // The first stage played up to its last move, and the tile of that move.
  const StageRecord first = Stage(1);
  const std::size_t moves = static_cast<std::size_t>(first.MinCount);
  zelmora::Board board;
  for (std::size_t i = 0; i < board.Cells.size(); ++i) board.Cells[i] = first.Cells[i];
  // Plays every move but the last. With a MinCount of 3 it flips Solution[0] and Solution[1] and
  // leaves Solution[2] as `last`. The board is needed because the tile is pressed by name, and its
  // name holds the colour it has at that moment.
  for (std::size_t k = 0; k + 1 < moves; ++k) board.Flip(first.Solution[k]);
  const int last = first.Solution[moves - 1];
  // Captures copies, as the step is stored in the table of cases and run later. It makes the same
  // moves in the game that the model has just made, with click numbers starting at 1.
  const Step almostCleared = [first, moves](Session& s) {
    InGame(s);
    for (std::size_t k = 0; k + 1 < moves; ++k) s.clickTile(first.Solution[k], static_cast<int>(k + 1));
  };
  const struct {
    const char* what;
    Step before;
    bool menuItem;
    std::string window;
    std::string control;
    std::string title;
    std::string text;
  } cases[] = {
      {"start button", [](Session&) {}, false, "Zelmora", "ゲームスタート", "ステージ情報", "ステージ ："},
      {"start menu item", [](Session&) {}, true, "Zelmora", "ゲームスタート(S)", "ステージ情報", "ステージ ："},
      {"IQ menu item", [](Session&) {}, true, "Zelmora", "ＩＱ診断モード", "ステージ情報", "ステージ ："},
      {"continue", InGame, true, "Zelmora", "続きからはじめる", "パスワード入力", "パスワード："},
      {"stage information", InGame, true, "Zelmora", "ステージ情報", "ステージ情報", "ステージ ："},
      {"options", InGame, true, "Zelmora", "オプション", "オプション設定", "難易度１"},
      {"quit", InGame, true, "Zelmora", "終了(X)", "Zelmora", "終了しますか？"},
      {"version", InGame, true, "Zelmora", "バージョン情報(A)", "バージョン情報", "ＺＥＬＭＯＲＡ"},
      {"give up", InGame, false, "Zelmora", "ギブアップ", "Zelmora", "本当にギブアップしますか？"},
      {"the tile that clears the stage", almostCleared, false, "Zelmora",
       TileName(last, board[static_cast<std::size_t>(last)]), "パスワード", "最小カウントでクリアーです。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session_.reset();
    session_ = std::make_unique<Session>(*events_);
    ASSERT_TRUE(s().problem().empty()) << s().problem();
    c.before(s());
    // The call returns while its answer is still outstanding; `answer` is filled in later.
    const std::shared_ptr<Answer> answer = c.menuItem ? s().menu(c.window, c.control) : s().press(c.window, c.control);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(s().window(c.title, c.text).object) << "\"" << c.control << "\" opened no \"" << c.title << "\"";
    // Nothing has closed the window by this point, so an answer that waits for the window to close
    // runs into the deadline. The error is meaningful only once the answer is in, so it is looked
    // at last.
    EXPECT_TRUE(WaitFor([&] { return answer->answered; }, std::chrono::seconds(10)))
        << "\"" << c.control << "\" is not answered while \"" << c.title << "\" is open";
    EXPECT_EQ(answer->error, "");
  }
}

// One step of a run: what the player does, then the window that opens.
struct Meeting {
  const char* what;
  Step act;
  std::string role;
  std::string title;
  std::string text;
  Step leave;  // answered, as the player answers it
};

// Returns a step that owns copies of both strings, so it can be kept in a table and run later. It
// does not wait for what opens; Meet does that.
Step Press(const std::string& title, const std::string& control) {
  return [=](Session& s) { s.press(title, control); };
}
Step Menu(const std::string& title, const std::string& item) {
  return [=](Session& s) { s.menu(title, item); };
}

// Whether a reader was told of the window `window` in `events`: created,
// activated or shown, as the window it is.
bool Announced(const std::vector<Event>& events, const Meeting& m, std::string& heard) {
  // Title, role and text must all fit, because questions share the title "Zelmora" with the main
  // window. Events with the right title that fail on role or text are collected in `heard` for the
  // failure message.
  for (const Event& event : events) {
    const bool opens = event.type == "window:create" || event.type == "window:activate" ||
                       (event.type == "object:state-changed:showing" && event.detail1 == 1);
    if (!opens || event.name != m.title) continue;
    heard += event.type + " " + event.role + " \"" + event.name + "\"\n";
    if (event.role != m.role) continue;
    // Reads the object as it is now, not as it was when the event was sent, so the window must
    // still be open when this runs.
    const Node told = Read(event.source);
    if (told.find([&](const Node& n) { return n.name == m.text; })) return true;
    heard += "  without \"" + m.text + "\" below it:\n" + Dump(told, 2);
  }
  return false;
}

// The events of each meeting run from the answer to the one before (which
// may open the window) to the window being there.
void Meet(Session& s, Events& events, const std::vector<Meeting>& run) {
  s.settle();
  events.clear();
  for (const Meeting& m : run) {
    SCOPED_TRACE(m.what);
    m.act(s);
    const Node window = s.window(m.title, m.text);
    // A missing window ends the whole run, since each later meeting starts from the state this one
    // leaves.
    ASSERT_TRUE(window.object) << "no window \"" << m.title << "\" holding \"" << m.text << "\"; the game reads:\n"
                               << Dump(s.read());
    s.settle();
    std::string heard;
    // Must come before the window is answered, because Announced reads the window's contents from
    // the live object.
    EXPECT_TRUE(Announced(events.of(s.pid()), m, heard))
        << "no announcement of the " << m.role << " \"" << m.title << "\"; heard of windows:\n"
        << heard;
    // Cleared before leaving, not after: the answer may itself open the next window, and the
    // events of that opening belong to the next meeting.
    events.clear();
    if (m.leave) m.leave(s);
  }
}

using Announcements = Reader;

// Stands in `act` where the previous meeting's answer already opens the window, and in `leave`
// where the window simply stays.
const Step kNothing = [](Session&) {};

TEST_F(Announcements, EveryWindowOfAGameModeRun) {
  const std::string perfect = "おめでとう！！ 全てのステージをクリアしました。！！";
  // The order is part of the script. Questions are answered with no so that the game goes on,
  // closing the options brings the stage information back, and clearing stage 1 makes stage 2 the
  // one that is failed next.
  const std::vector<Meeting> run = {
      {"stage information", Press("Zelmora", "ゲームスタート"), "dialog", "ステージ情報", "ステージ ：",
       Press("ステージ情報", "OK")},
      {"options", Menu("Zelmora", "オプション"), "dialog", "オプション設定", "難易度１", Press("オプション設定", "OK")},
      {"stage information after the options", kNothing, "dialog", "ステージ情報", "ステージ ：",
       Press("ステージ情報", "OK")},
      {"version box", Menu("Zelmora", "バージョン情報(A)"), "dialog", "バージョン情報", "ＺＥＬＭＯＲＡ",
       Press("バージョン情報", "OK")},
      {"give-up question", Press("Zelmora", "ギブアップ"), "alert", "Zelmora", "本当にギブアップしますか？",
       Press("Zelmora", "いいえ(N)")},
      {"quit question", Menu("Zelmora", "終了(X)"), "alert", "Zelmora", "終了しますか？",
       Press("Zelmora", "いいえ(N)")},
      {"password notice", [](Session& s) { s.solve(Stage(1)); }, "dialog", "パスワード", "最小カウントでクリアーです。",
       Press("パスワード", "OK")},
      {"stage information of the next stage", kNothing, "dialog", "ステージ情報", "ステージ ：",
       Press("ステージ情報", "OK")},
      {"failure",
       [](Session& s) {
         // Stage 2, because stage 1 was cleared two meetings earlier. The clicks add up as in the
         // failure case of WindowCases, to 3 * MinCount + 2.
         const StageRecord stage = Stage(2);
         int count = 0;
         for (int k = 0; k <= stage.MinCount; ++k) {
           s.clickTile(0, ++count);
           s.clickTile(0, ++count);
         }
         for (int k = 0; k < stage.MinCount; ++k) s.clickTile(stage.Solution[static_cast<std::size_t>(k)], ++count);
       },
       "alert", "残念････", "おしいっ！!  クリック回数が多すぎます。", Press("残念････", "OK")},
      {"stage information after the failure", kNothing, "dialog", "ステージ情報", "ステージ ：",
       Press("ステージ情報", "OK")},
      {"password entry", Menu("Zelmora", "続きからはじめる"), "dialog", "パスワード入力", "パスワード：",
       [](Session& s) {
         // Leaves the entry by giving it a password that is not found, which opens the box of the
         // next meeting.
         s.type("パスワード入力", "zzz");
         s.press("パスワード入力", "OK");
       }},
      {"password not found", kNothing, "alert", "パスワード", "見つかりません。", Press("パスワード", "OK")},
      {"stage information of the last stage", [](Session& s) { Continue(s, Password(34)); }, "dialog", "ステージ情報",
       "ステージ ：", Press("ステージ情報", "OK")},
      {"all stages cleared", [](Session& s) { s.solve(Stage(35)); }, "alert", "パーフェクト！！", perfect,
       Press("パーフェクト！！", "OK")},
      {"stage select password", kNothing, "dialog", "パスワード", "最小カウントでクリアーです。",
       Press("パスワード", "OK")},
      {"start window again", kNothing, "frame", "Zelmora", "ゲームスタート", kNothing},
      {"stage information of a new run", Press("Zelmora", "ゲームスタート"), "dialog", "ステージ情報", "ステージ ：",
       Press("ステージ情報", "OK")},
      {"replay question", [](Session& s) { Continue(s, Utf8(kReplayCode)); }, "alert", "Zelmora", "答えを見ますか？",
       Press("Zelmora", "いいえ(N)")},
      {"stage select", [](Session& s) { Continue(s, Password(35)); }, "dialog", "ステージセレクト",
       "遊びたいステージを選んでください。", Press("ステージセレクト", "OK")},
      {"stage select without a choice", kNothing, "alert", "Zelmora", "ちゃんと入力しろよっ！！",
       Press("Zelmora", "OK")},
  };
  Meet(s(), *events_, run);
}

TEST_F(Announcements, EveryWindowOfAnIqRun) {
  // Unlike in the game mode, solving a stage here leads straight to the next stage information,
  // with no password notice between. Giving up is confirmed this time, since that is what ends the
  // run and brings the result.
  const std::vector<Meeting> run = {
      {"stage information", Press("Zelmora", "ＩＱ診断モード"), "dialog", "ステージ情報", "ステージ ：",
       Press("ステージ情報", "OK")},
      {"stage information of the next stage", [](Session& s) { s.solve(Stage(1)); }, "dialog", "ステージ情報",
       "ステージ ：", Press("ステージ情報", "OK")},
      {"give-up question", Press("Zelmora", "ギブアップ"), "alert", "Zelmora", "本当にギブアップしますか？",
       Press("Zelmora", "はい(Y)")},
      {"result notice", kNothing, "alert", "Zelmora", "ＩＱ診断結果発表！！", Press("Zelmora", "OK")},
      {"IQ result", kNothing, "dialog", "IQ診断結果", "あなたの ＩＱ は ････",
       [](Session& s) {
         // OK is offered once the count has reached the total.
         WaitFor([&] {
           // The zero timeout makes each attempt a single look, and WaitFor does the repeating.
           // The button pointer leads into `result`, so it is used only inside this attempt, and
           // it may be null while the window is not there yet.
           const Node result = s.window("IQ診断結果", "", std::chrono::milliseconds(0));
           const Node* ok = result.find("push button", "OK");
           return ok && ok->has("sensitive");
         });
         s.press("IQ診断結果", "OK");
       }},
      {"start window again", kNothing, "frame", "Zelmora", "ゲームスタート", kNothing},
  };
  Meet(s(), *events_, run);
}

}  // namespace
}  // namespace zelmora::atspi_test
