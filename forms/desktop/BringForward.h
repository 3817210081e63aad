// Bringing the running game forward when a second start asks, the way the
// desktop it runs on takes it.
#pragma once

#include <QString>

class QWidget;

namespace zelmora::forms {

// A second start of the game, whose launcher gave it `startupId` (X11) or
// `activationToken` (Wayland), either of them possibly empty, asks for
// `window`, the game's topmost: the window and the windows it belongs to
// come back from the task bar, and the window comes forward. An X11 window
// manager that activates windows on request is asked to activate it, at the
// time of the launcher's click or else the present moment
// (desktop/X11WindowManager.h); anywhere else Qt and the Wayland compositor
// decide, with the launcher's token, and without one the game asks for
// attention (desktop/WaylandActivation.h).
void BringForward(QWidget& window, const QString& startupId, const QString& activationToken);

}  // namespace zelmora::forms
