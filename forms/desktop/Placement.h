// Where the game's windows open: centred on the frame of the window they
// belong to, or on the screen, counting the frame the window manager will
// draw around them, so a window sits in the same place however early in the
// game it opens.
#pragma once

class QWidget;

namespace zelmora::forms {

// Moves `window`, of its final size and best not shown yet, so that its frame
// is centred on the frame of `owner` (on the screen when there is none) and
// lies on the screen. Where the compositor places windows itself (Wayland)
// the window is left to it.
void PlaceCentred(QWidget& window, const QWidget* owner);

// Gives the window manager a moment, at most, to frame `window` and move it
// to the place it was given, when it has not done so yet, so that a window
// opened over it opens where it stays. The player's input waits meanwhile.
void AwaitPlace(const QWidget& window);

// Whether the place of `window` is settled: no frame of it is awaited.
bool PlaceSettled(const QWidget& window);

}  // namespace zelmora::forms
