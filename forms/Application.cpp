// One place that prepares the application object for the game's windows.
#include "Application.h"

#include <QApplication>
#include <QStyleFactory>

#include "Fonts.h"
#include "Pictures.h"

// The pictures live in a static library; nothing would pull them into the
// program without an explicit reference.
static void InitialiseAssets() { Q_INIT_RESOURCE(assets); }

namespace zelmora::forms {

void SetUpApplication() {
  InitialiseAssets();
  // The layouts fix every size in pixels; one style everywhere keeps what
  // fits in them the same on every desktop.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  RegisterFonts();
  QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace zelmora::forms
