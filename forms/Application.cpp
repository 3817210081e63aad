// One place that prepares the application object for the game's windows.
#include "Application.h"

#include <QApplication>
#include "Accessibility.h"
#include "Fonts.h"
#include "GameStyle.h"
#include "Pictures.h"

// The pictures live in a static library; nothing would pull them into the
// program without an explicit reference.
static void InitialiseAssets() { Q_INIT_RESOURCE(assets); }

namespace zelmora::forms {

void SetUpApplication() {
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
