/*
 * Restores the window and its owners from minimized first, then hands activation to exactly one of
 * two desktop routes.
 */
#include "desktop/BringForward.h"

#include <QWidget>

#include "desktop/WaylandActivation.h"
#include "desktop/X11WindowManager.h"

namespace zelmora::forms {

void BringForward(QWidget& window, const QString& startupId, const QString& activationToken) {
  // A parent may be a control inside a window, so each step climbs to its top-level window.
  for (QWidget* shown = &window; shown; shown = shown->parentWidget() ? shown->parentWidget()->window() : nullptr) {
    // Clearing only this bit keeps a maximized window maximized.
    if (shown->isMinimized()) shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
  }
  if (WindowManagerActivates()) {
    BringForwardOnX11(window, startupId, activationToken);
  } else {
    BringForwardOnWayland(window, activationToken);
  }
}

}  // namespace zelmora::forms
