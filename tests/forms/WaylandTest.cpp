// The game on a Wayland compositor: every window opens, a stage is played
// through, each dialog is the child of the window it belongs to, and every
// window carries the app id of the desktop entry. The test script runs these
// on a headless Weston; what the game told the compositor is read from the
// compositor's protocol log.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

#include "DesktopTest.h"
#include "TestSupport.h"

namespace zelmora::forms::test {
namespace {

// One xdg_toplevel of the program as the compositor saw it: its title, its
// app id and the title of the toplevel it was made the child of.
struct Toplevel {
  std::string title;
  std::string appId;
  std::string parentTitle;
  bool parented = false;
};

// The compositor's protocol log (the test script runs Weston with
// WAYLAND_DEBUG=server and names the file in ZELMORA_WAYLAND_LOG), from
// `offset` on. Object ids are reused once destroyed, so each toplevel is
// followed from its first request to its destruction.
std::vector<Toplevel> ReadToplevels(const std::string& path, std::streamoff offset) {
  static const std::regex request(R"(xdg_toplevel@(\d+)\.(set_title|set_app_id|set_parent|destroy)\((.*)\)$)");
  std::ifstream log(path);
  log.seekg(offset);
  std::map<std::string, Toplevel> live;
  std::vector<Toplevel> found;
  std::string line;
  while (std::getline(log, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, request)) continue;
    const std::string id = m[1];
    std::string argument = m[3];
    if (argument.size() >= 2 && argument.front() == '"') argument = argument.substr(1, argument.size() - 2);
    if (m[2] == "destroy") {
      if (const auto ended = live.find(id); ended != live.end()) {
        found.push_back(ended->second);
        live.erase(ended);
      }
      continue;
    }
    Toplevel& toplevel = live[id];
    if (m[2] == "set_title") toplevel.title = argument;
    if (m[2] == "set_app_id") toplevel.appId = argument;
    if (m[2] == "set_parent" && argument != "nil") {
      toplevel.parented = true;
      const std::string parent = argument.substr(argument.find('@') + 1);
      if (const auto found_parent = live.find(parent); found_parent != live.end()) {
        toplevel.parentTitle = found_parent->second.title;
      }
    }
  }
  for (const auto& [id, toplevel] : live) found.push_back(toplevel);
  return found;
}

std::streamoff LogSize(const std::string& path) {
  std::ifstream log(path, std::ios::ate);
  return log ? static_cast<std::streamoff>(log.tellg()) : 0;
}

class OnWayland : public WindowsTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) GTEST_SKIP() << "not on Wayland";
    WindowsTest::SetUp();
  }
};

TEST_F(OnWayland, EveryWindowOpensAsTheChildOfItsOwnerWithTheGamesAppId) {
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.zelmora.Zelmora"));
  const char* logPath = std::getenv("ZELMORA_WAYLAND_LOG");
  const std::streamoff start = logPath ? LogSize(logPath) : 0;
  std::set<std::string> dialogTitles;
  int stops = 0;
  const bool toured = Tour(s, script, [&](const Stop& stop) {
    ++stops;
    QWindow* window = stop.window->windowHandle();
    ASSERT_NE(window, nullptr) << stop.name;
    if (stop.owner) {
      EXPECT_EQ(window->transientParent(), stop.owner->windowHandle()) << stop.name << " belongs to the game window";
      dialogTitles.insert(stop.window->windowTitle().toStdString());
    } else {
      EXPECT_EQ(window->transientParent(), nullptr) << stop.name;
    }
  });
  EXPECT_TRUE(toured);
  EXPECT_EQ(stops, 11);

  if (!logPath) {
    std::cout << "ZELMORA_WAYLAND_LOG not set: what the compositor was told is not checked\n";
    return;
  }
  const std::vector<Toplevel> toplevels = ReadToplevels(logPath, start);
  ASSERT_GE(toplevels.size(), 11u) << "the compositor's log holds too few windows";
  std::set<std::string> parented;
  for (const Toplevel& toplevel : toplevels) {
    EXPECT_EQ(toplevel.appId, "org.zelmora.Zelmora") << "the app id of \"" << toplevel.title << "\"";
    if (toplevel.parented) {
      EXPECT_EQ(toplevel.parentTitle, "Zelmora") << "\"" << toplevel.title << "\" belongs to the game window";
      parented.insert(toplevel.title);
    }
  }
  for (const std::string& title : dialogTitles) {
    EXPECT_TRUE(parented.count(title)) << "the compositor was not told whose dialog \"" << title << "\" is";
  }
}

}  // namespace
}  // namespace zelmora::forms::test
