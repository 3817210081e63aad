// The program: the game state, its windows and the event loop.
#include <QApplication>

#include "Application.h"
#include "Game.h"
#include "windows/GameForms.h"
#include "Module1.h"
#include "QtFormHost.h"
#include "desktop/SingleInstance.h"
#include "desktop/Signals.h"

int main(int argc, char* argv[]) {
  zelmora::forms::PrepareApplication();
  QApplication app(argc, argv);
  zelmora::forms::SetUpApplication();

  zelmora::forms::SingleInstance platform;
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
