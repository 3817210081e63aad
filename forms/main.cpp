// The program: the game state, its windows and the event loop.
#include <QApplication>

#include "Application.h"
#include "Game.h"
#include "Module1.h"
#include "QtFormHost.h"
#include "QtPlatform.h"

int main(int argc, char* argv[]) {
  zelmora::forms::PrepareApplication();
  QApplication app(argc, argv);
  // Names the desktop entry, so Wayland gets the app id and the launcher
  // groups the game's windows.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.zelmora.Zelmora"));
  zelmora::forms::SetUpApplication();

  zelmora::forms::QtPlatform platform;
  zelmora::Module1 module;
  zelmora::forms::QtFormHost host;
  zelmora::Game game(module, host);
  host.attach(game);
  if (!module.Main(host, platform)) return module.Ended ? 1 : 0;
  return QApplication::exec();
}
