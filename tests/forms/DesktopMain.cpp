// Runs the window tests that need a real desktop (an X server with a window
// manager, or a Wayland compositor). Without one they are skipped, unless
// ZELMORA_REQUIRE_DESKTOP is set, as the test script does after starting one.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QApplication>
#include <gtest/gtest.h>

#include "Application.h"
#include "DesktopTest.h"

namespace zelmora::forms::test {

bool HaveDesktop() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

}  // namespace zelmora::forms::test

int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool wayland = platform && std::string_view(platform).starts_with("wayland");
  const char* display = wayland ? "WAYLAND_DISPLAY" : "DISPLAY";
  if (!std::getenv(display)) {
    if (std::getenv("ZELMORA_REQUIRE_DESKTOP")) {
      std::fprintf(stderr, "no desktop to run on: %s is not set\n", display);
      return 1;
    }
    // Nothing to show the windows on: every test skips itself.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  zelmora::forms::SetUpApplication();
  return RUN_ALL_TESTS();
}
