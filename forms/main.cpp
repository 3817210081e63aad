// The program: the game state, its windows and the event loop.
#include <QApplication>

#include "Application.h"
#include "Game.h"
#include "GameForms.h"
#include "Module1.h"
#include "QtFormHost.h"
#include "QtPlatform.h"

int main(int argc, char* argv[]) {
  zelmora::forms::PrepareApplication();
  QApplication app(argc, argv);
  zelmora::forms::SetUpApplication();

  zelmora::forms::QtPlatform platform;
  zelmora::Module1 module;
  zelmora::forms::QtFormHost host;
  zelmora::Game game(module, host);
  zelmora::forms::GameForms forms(game);
  host.attach(forms, game);
  platform.onComeForward([&host](const zelmora::forms::ForwardRequest& request) {
    host.bringForward(request.startupId, request.activationToken);
  });
  if (!module.Main(host, platform)) return module.Ended ? 1 : 0;
  return QApplication::exec();
}
