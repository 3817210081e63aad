// Asking a Wayland compositor for attention through the xdg_activation_v1
// protocol when a second start of the game came without a token. Qt 6.4
// passes on a launcher's token, but without one it asks the compositor for
// nothing unless the game already has the focus, and a second start happens
// while another program has it.
#pragma once

#include <QString>

class QWindow;

namespace zelmora::forms {

// Asks the compositor for an activation token for `window` itself, with no
// input event behind it and `appId` naming the desktop entry, and asks to
// activate the window with it. A compositor grants no focus for that token,
// but may mark the window as wanting attention. False, with nothing sent,
// when the game does not run on Wayland, the window has not been shown, or
// the compositor does not offer the protocol.
bool AskForAttentionOnWayland(QWindow& window, const QString& appId);

}  // namespace zelmora::forms
