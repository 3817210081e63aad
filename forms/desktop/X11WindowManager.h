// What the game tells and asks the window manager of an X11 desktop, which
// Qt leaves out: the frame a window will get before it is first shown, and
// when and where it has framed and put it, exactly which buttons the frame
// offers, and bringing the game forward when it is started a second time.
// Elsewhere (Wayland, offscreen) all but the last do nothing.
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QString>

class QWidget;

namespace zelmora::forms {

// The frame the window manager will put around `window`, asked for before
// the window is first shown; nothing when no window manager answers, or
// when it answers with no frame at all, which it may do before it has made
// the frame.
std::optional<QMargins> EstimatedFrame(QWidget& window);

// The frame the window manager has drawn around `window`, as it states it
// (X11); nothing before it has, and nothing elsewhere.
std::optional<QMargins> StatedFrame(const QWidget& window);

// Whether the window manager states the frames it draws (_NET_FRAME_EXTENTS
// among what it supports, X11): where it does, a window it has not stated a
// frame of is not framed yet, whatever windows it has been put in.
bool WindowManagerStatesFrames();

// Whether a window manager runs at all (X11; elsewhere always true): with
// none, no window is ever framed or moved but by the game itself.
bool WindowManagerRuns();

// Where the top-left corner of the inside of `window` lies on the screen, as
// the X server has it, in Qt's pixels; nothing before the window is made,
// and nothing elsewhere.
std::optional<QPoint> PlaceOnScreen(const QWidget& window);

// Whether `message`, an event of the display as Qt hands it to a native event
// filter (of `eventType`), is the window manager stating the frame around
// `window` anew (X11).
bool FrameStated(const QByteArray& eventType, void* message, const QWidget& window);

// Asks the window manager to activate `window` for the player's action at
// `time` (X11).
void ActivateAt(QWidget& window, std::uint32_t time);

// Whether the window manager states that no window is active, and whether
// the pointer lies over `window` (X11).
bool NoWindowActive();
bool PointerOver(const QWidget& window);

// The frame's buttons and functions: close, minimize when `minimizeButton`,
// never maximize or resize; and no task-bar entry unless `inTaskBar`. Call
// before the window is first shown.
void SetFrameHints(QWidget& window, bool minimizeButton, bool inTaskBar);

// Whether the game runs under an X11 window manager that activates windows
// on request (_NET_ACTIVE_WINDOW).
bool WindowManagerActivates();

// The X11 half of bringing the game forward (desktop/BringForward.h):
// `window` is raised and asks for the focus with the time of the
// launcher's click, or the present moment, so that focus-stealing
// prevention lets it through, and the start's launch feedback ends.
void BringForwardOnX11(QWidget& window, const QString& startupId, const QString& activationToken);

}  // namespace zelmora::forms
