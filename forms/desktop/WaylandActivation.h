// Asking a Wayland compositor for attention through the xdg_activation_v1
// protocol when a second start of the game came without a token. Qt 6.4
// passes on a launcher's token, but without one it asks the compositor for
// nothing unless the game already has the focus, and a second start happens
// while another program has it.
#pragma once

#include <QString>

class QWidget;
class QWindow;

namespace zelmora::forms {

// Asks the compositor for an activation token for `window` itself, with no
// input event behind it and `appId` naming the desktop entry, and asks to
// activate the window with it. A compositor grants no focus for that token,
// but may mark the window as wanting attention. False, with nothing sent,
// when the game does not run on Wayland, the window has not been shown, or
// the compositor does not offer the protocol.
bool AskForAttentionOnWayland(QWindow& window, const QString& appId);

// The Wayland half of bringing the game forward (desktop/BringForward.h):
// with a launcher's token Qt asks for the focus its own way, handing the
// compositor the token, and the compositor grants it; without one the game
// asks for attention itself, as Qt asks nothing while the game lacks the
// focus.
void BringForwardOnWayland(QWidget& window, const QString& activationToken);

}  // namespace zelmora::forms
