// The program: the game state, its windows and the event loop.
#include <optional>

#include <QApplication>

#include "Application.h"
#include "Game.h"
#include "Module1.h"
#include "QtFormHost.h"
#include "desktop/Signals.h"
#include "desktop/SingleInstance.h"
#include "desktop/StartChecks.h"
#include "windows/GameForms.h"

namespace {

// The channel closes while the QApplication still runs, after everything
// else of the game has gone; the lock goes last.
struct ClosedChannelAtEnd {
  zelmora::forms::SingleInstance& platform;
  ~ClosedChannelAtEnd() { platform.closeChannel(); }
};

}  // namespace

int main(int argc, char* argv[]) {
  // A second start only asks the running game to come forward, so it asks
  // before any of Qt's GUI starts, and ends.
  zelmora::forms::SingleInstance platform;
  if (platform.Claim()) return 0;

  if (!zelmora::forms::PrepareApplication()) return 1;
  // Without a display Qt's start fails, and says so in a fatal error; the
  // watch turns that into one line and exit status 1.
  std::optional<zelmora::forms::DisplayWatch> watch(std::in_place);
  QApplication app(argc, argv);
  watch.reset();
  const ClosedChannelAtEnd closing{platform};
  zelmora::forms::SetUpApplication();

  zelmora::Module1 module;
  zelmora::forms::QtFormHost host;
  zelmora::Game game(module, host);
  zelmora::forms::GameForms forms(game);
  host.attach(forms, game);
  platform.onComeForward([&host](const zelmora::forms::ForwardRequest& request) {
    host.bringForward(request.startupId, request.activationToken);
  });
  // A logout, kill or Ctrl+C ends the game as its quit command does, so that
  // everything below is unwound: the socket removed, the lock released.
  const zelmora::forms::EndSignals ending([&host](int) { host.endProgram(0); });
  if (!module.Main(host, platform)) return module.Ended ? 1 : 0;
  // Ended by a signal while start-up still had a dialog open.
  if (host.ended()) return host.exitCode();
  return QApplication::exec();
}
