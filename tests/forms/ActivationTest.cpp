// A second start of the real program on a Wayland compositor that offers
// xdg_activation_v1. Started by a launcher with the token the compositor gave
// it, the second start brings the running game forward: the game asks to be
// activated with that token, and the compositor moves the keyboard from the
// launcher to the game. Started without a token, it makes the running game
// ask for attention with a token of its own. The launcher
// (activation_launcher) stands for a desktop's own; what the game asks of
// the compositor is read from its side of the protocol (WAYLAND_DEBUG=1).
//
// By hand, on a compositor of your choice (WAYLAND_DISPLAY set), from the
// build folder: QT_QPA_PLATFORM=wayland QT_IM_MODULE=compose
// ZELMORA_REQUIRE_DESKTOP=1 tests/forms/desktop_tests
// --gtest_filter='ActivationOnWayland.*'
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "DesktopTest.h"

namespace zelmora::forms::test {
namespace {

// The launcher's own exit codes for what the compositor did not give it.
constexpr int kNoProtocol = 72;
constexpr int kNoFocus = 73;
constexpr int kNoToken = 74;

// The launcher's reason for a code that makes the test meaningless here, or
// nothing.
std::string WhyNotHere(int code) {
  switch (code) {
    case kNoProtocol:
      return "the compositor does not offer xdg_activation_v1";
    case kNoFocus:
      return "the compositor gives a new window no keyboard focus";
    case kNoToken:
      return "the compositor grants a focused window no activation token";
    default:
      return {};
  }
}

// The lines of the game's protocol log that tell about activation, the
// keyboard and its first frame, read as the game writes them. libwayland
// names an object interface@id there up to 1.22 and interface#id from 1.23
// on; the patterns take either.
class ProtocolLog {
 public:
  explicit ProtocolLog(QProcess& game) : game_(game) {}

  const std::vector<std::string>& lines() {
    pending_ += game_.readAllStandardError().toStdString();
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      static const std::regex kept(R"(xdg_activation|wl_keyboard[@#]|\.attach\(wl_buffer)");
      if (std::regex_search(line, kept)) {
        lines_.push_back(std::move(line));
      }
    }
    return lines_;
  }

  // The first line from `from` on that matches, and in `group` what the
  // pattern's first group matched there; -1 when none does.
  long find(const std::regex& pattern, std::size_t from, std::string* group = nullptr) {
    const std::vector<std::string>& all = lines();
    for (std::size_t i = from; i < all.size(); ++i) {
      std::smatch found;
      if (std::regex_search(all[i], found, pattern)) {
        if (group) *group = found[1];
        return static_cast<long>(i);
      }
    }
    return -1;
  }

 private:
  QProcess& game_;
  std::string pending_;
  std::vector<std::string> lines_;
};

// `text` as a pattern that matches only itself.
std::string Escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

class ActivationOnWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) GTEST_SKIP() << "not on Wayland";
    ASSERT_TRUE(runtime_.isValid());
    environment_ = QProcessEnvironment::systemEnvironment();
    // The compositor's socket stays where it is while the game gets a
    // runtime folder, and so a lock and a channel, of its own.
    QString display = environment_.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    if (!display.startsWith(u'/')) display = environment_.value(QStringLiteral("XDG_RUNTIME_DIR")) + u'/' + display;
    environment_.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment_.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    environment_.remove(QStringLiteral("DESKTOP_STARTUP_ID"));

    // The launcher asks the compositor for what the test needs before the
    // game is started at all.
    QProcess probe;
    probe.setProcessEnvironment(environment_);
    probe.start(QStringLiteral(ZELMORA_ACTIVATION_LAUNCHER), {QStringLiteral("--"), QStringLiteral("true")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    if (const std::string why = WhyNotHere(probe.exitCode()); !why.empty()) {
      GTEST_SKIP() << why;
    }
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    QProcessEnvironment logged = environment_;
    logged.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("1"));
    game_.setProcessEnvironment(logged);
    game_.start(QStringLiteral(ZELMORA_PROGRAM), {});
    ASSERT_TRUE(game_.waitForStarted());
    started_ = true;
    // Shown, and answering second starts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log_.find(std::regex(R"(-> wl_surface[@#]\d+\.attach\(wl_buffer)"), 0) >= 0; }, 20000))
        << "the game showed no window";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo::exists(runtime_.filePath(QStringLiteral("zelmora.forward"))); }));
  }

  void TearDown() override {
    if (!started_) return;
    EXPECT_EQ(game_.state(), QProcess::Running) << "the running game went on";
    game_.terminate();
    EXPECT_TRUE(game_.waitForFinished());
  }

  // Runs the launcher with `command`, waiting at most `awaitLeave` ms after
  // its end for the compositor to take the keyboard; the launcher's report.
  std::string Launch(const QStringList& command, int awaitLeave, int& exitCode) {
    QProcess launcher;
    launcher.setProcessEnvironment(environment_);
    launcher.start(
        QStringLiteral(ZELMORA_ACTIVATION_LAUNCHER),
        QStringList{QStringLiteral("--await-leave"), QString::number(awaitLeave), QStringLiteral("--")} + command);
    EXPECT_TRUE(launcher.waitForFinished(60000));
    exitCode = launcher.exitCode();
    const std::string errors = launcher.readAllStandardError().toStdString();
    if (!errors.empty()) std::cout << errors;
    return launcher.readAllStandardOutput().toStdString();
  }

  QTemporaryDir runtime_;
  QProcessEnvironment environment_;
  QProcess game_;
  bool started_ = false;
  ProtocolLog log_{game_};
};

TEST_F(ActivationOnWayland, ASecondStartFromALauncherActivatesTheRunningGameWithTheLaunchersToken) {
  const std::size_t before = log_.lines().size();
  int code = -1;
  const std::string said = Launch({QStringLiteral(ZELMORA_PROGRAM)}, 10000, code);
  if (const std::string why = WhyNotHere(code); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << "the second start ends silently";
  std::smatch token;
  ASSERT_TRUE(std::regex_search(said, token, std::regex(R"(^token (\S+)$)", std::regex::multiline))) << said;

  std::string surface;
  const std::regex activate("-> xdg_activation_v1[@#]\\d+\\.activate\\(\"" + Escaped(token[1]) +
                            "\", wl_surface[@#](\\d+)\\)");
  long at = -1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (at = log_.find(activate, before, &surface)) >= 0; }, 20000))
      << "the running game asks to be activated with the launcher's token " << token[1];
  EXPECT_NE(said.find("\nleft\n"), std::string::npos) << "the compositor took the keyboard from the launcher";
  const std::regex entered("wl_keyboard[@#]\\d+\\.enter\\(\\d+, wl_surface[@#]" + surface + ",");
  EXPECT_TRUE(QTest::qWaitFor([&] { return log_.find(entered, static_cast<std::size_t>(at)) >= 0; }, 20000))
      << "and gave it to the game's window";
}

TEST_F(ActivationOnWayland, ASecondStartWithoutATokenMakesTheRunningGameAskForAttention) {
  const std::size_t before = log_.lines().size();
  int code = -1;
  // The launcher keeps the focus; the second start gets no token from it.
  const std::string said = Launch({QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("XDG_ACTIVATION_TOKEN"),
                                   QStringLiteral(ZELMORA_PROGRAM)},
                                  2000, code);
  if (const std::string why = WhyNotHere(code); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << "the second start ends silently";

  // A token for the game's own window, with no input event behind it...
  std::string id;
  long at = -1;
  const std::regex get(R"(-> xdg_activation_v1[@#]\d+\.get_activation_token\(new id xdg_activation_token_v1[@#](\d+)\))");
  ASSERT_TRUE(QTest::qWaitFor([&] { return (at = log_.find(get, before, &id)) >= 0; }, 20000))
      << "the running game asks for a token of its own";
  std::string surface;
  const auto from = static_cast<std::size_t>(at);
  const std::string token = "-> xdg_activation_token_v1[@#]" + id;
  ASSERT_GE(log_.find(std::regex(token + R"(\.set_surface\(wl_surface[@#](\d+)\))"), from, &surface), 0)
      << "for its window";
  EXPECT_GE(log_.find(std::regex(token + R"(\.set_app_id\("org\.zelmora\.Zelmora"\))"), from), 0);
  EXPECT_GE(log_.find(std::regex(token + R"(\.commit\(\))"), from), 0);
  EXPECT_LT(log_.find(std::regex(token + R"(\.set_serial)"), from), 0)
      << "no input event of the game's is behind the request";

  // ...with which it asks to be activated, whatever the compositor granted.
  std::string granted;
  long done = -1;
  const std::regex answer("xdg_activation_token_v1[@#]" + id + R"re(\.done\("([^"]*)"\))re");
  ASSERT_TRUE(QTest::qWaitFor([&] { return (done = log_.find(answer, from, &granted)) >= 0; }, 20000))
      << "the compositor answers with a token";
  const std::regex activate("-> xdg_activation_v1[@#]\\d+\\.activate\\(\"" + Escaped(granted) + "\", wl_surface[@#]" + surface +
                            "\\)");
  EXPECT_GE(log_.find(activate, static_cast<std::size_t>(done)), 0) << "the game asks for attention";
  std::cout << "The compositor granted the token \"" << granted << "\" and "
            << (said.find("\nleft\n") != std::string::npos ? "gave the game the focus" : "left the focus where it was")
            << "\n";
}

}  // namespace
}  // namespace zelmora::forms::test
