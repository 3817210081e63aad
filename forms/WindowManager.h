// What the game tells and asks the window manager of an X11 desktop, which
// Qt leaves out: the frame a window will get before it is first shown, and
// exactly which buttons the frame offers. Elsewhere (Wayland, offscreen)
// these do nothing.
#pragma once

#include <optional>

#include <QMargins>

class QWidget;

namespace zelmora::forms {

// The frame the window manager will put around `window`, asked for before
// the window is first shown; nothing when no window manager answers.
std::optional<QMargins> ExpectedFrame(QWidget& window);

// The frame's buttons and functions: close, minimize when `minimizeButton`,
// never maximize or resize; and no task-bar entry unless `inTaskBar`. Call
// before the window is first shown.
void SetFrameHints(QWidget& window, bool minimizeButton, bool inTaskBar);

}  // namespace zelmora::forms
