// Runs the screen-reader tests: this process is the reader, on the
// accessibility bus of the session the test script starts. Without that bus
// every test skips itself, saying why, unless ZELMORA_REQUIRE_DESKTOP is set
// (as the test script sets it), when the whole run fails at once.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dbus/dbus.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "Client.h"

namespace zelmora::atspi_test {
std::string g_noBus;
}  // namespace zelmora::atspi_test

namespace {

// libatspi ends the process when it finds no accessibility bus, so the
// launcher's name on the session bus is looked for first.
bool LauncherRuns() {
  if (std::getenv("AT_SPI_BUS_ADDRESS")) return true;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* session = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  if (!session) {
    dbus_error_free(&error);
    return false;
  }
  const bool owned = dbus_bus_name_has_owner(session, "org.a11y.Bus", &error);
  dbus_error_free(&error);
  dbus_connection_close(session);
  dbus_connection_unref(session);
  return owned;
}

}  // namespace

int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Qt's event loop and libatspi's share the default main context, so
  // waiting on one serves both.
  QCoreApplication app(argc, argv);
  using zelmora::atspi_test::g_noBus;
  if (!std::getenv("DISPLAY")) {
    g_noBus = "no X display: DISPLAY is not set";
  } else if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    g_noBus = "no session bus: DBUS_SESSION_BUS_ADDRESS is not set";
  } else if (!LauncherRuns()) {
    g_noBus = "no accessibility bus: nothing owns org.a11y.Bus on the session bus (at-spi-bus-launcher)";
  } else if (const int failed = atspi_init(); failed > 0) {
    g_noBus = "libatspi could not start (" + std::to_string(failed) + ")";
  } else {
    g_noBus = zelmora::atspi_test::BusProblem();
  }
  if (!g_noBus.empty()) {
    std::fprintf(stderr, "NO ACCESSIBILITY BUS: %s\n", g_noBus.c_str());
    if (std::getenv("ZELMORA_REQUIRE_DESKTOP")) return 1;
  }
  return RUN_ALL_TESTS();
}
