// One place that prepares the application object for the game's windows.
#include "Application.h"

#include <QApplication>

#include "accessibility/Accessibility.h"
#include "widgets/Fonts.h"
#include "widgets/GameStyle.h"
#include "desktop/PlatformChoice.h"
#include "desktop/StartChecks.h"
#include "widgets/Pictures.h"
#include "desktop/ForwardChannel.h"

// The pictures live in a static library; nothing would pull them into the
// program without an explicit reference.
static void InitialiseAssets() { Q_INIT_RESOURCE(assets); }

namespace zelmora::forms {

bool PrepareApplication() {
  if (!EnoughFileDescriptors()) return false;
  RememberLaunchTokens();
  ChoosePlatform();
  // The game draws in its own style, font and colours on every desktop, so a
  // desktop's platform theme (GTK's on GNOME) would be loaded for nothing:
  // it doubles the start-up time and adds 13 MiB.
  QGuiApplication::setDesktopSettingsAware(false);
  // The menu bar is part of each window's fixed layout, also on desktops with
  // a global menu; not asking the desktop for one also saves a D-Bus call.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  // Through shared memory, each repaint of the cycling title waits for the X
  // server to answer; sent in the request itself, it does not.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  return true;
}

void SetUpApplication() {
  ChooseTitleBars();
  InitialiseAssets();
  // Names the desktop entry: the app id on Wayland, the window class the
  // desktop groups the game's windows by.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.zelmora.Zelmora"));
  // The layouts fix every size in pixels; one style everywhere keeps what
  // fits in them the same on every desktop.
  QApplication::setStyle(new GameStyle);
  RegisterFonts();
  InstallAccessibility();
  QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace zelmora::forms
