// Which of Qt's platforms the game runs on, and how it hands its pictures to
// a Wayland compositor, chosen before the application object is made.
#pragma once

namespace zelmora::forms {

// On a Wayland compositor that does not frame its clients' windows
// (zxdg_decoration_manager_v1), Qt draws title bars of its own: with Qt 6.4
// to 6.8 they cut the game's titles short or offer buttons its fixed
// windows do not have, and with Qt 6.8 the game window's layout comes out
// cut off or out of scale at whole scales. Where that compositor runs an
// X server for older programs, the game goes through it instead: there the
// compositor frames the windows as any X11 window manager does, and the
// game centres them itself. A compositor that places dialogs
// (xdg_wm_dialog_v1, which Qt 6.8 tells of modal dialogs) does not change
// that: the title bars stay Qt's. A platform the player names in
// QT_QPA_PLATFORM always wins.
//
// On Wayland the game's windows go to the compositor in shared memory, as
// they are drawn in it, and OpenGL is never started where the compositor
// frames them: Qt 6.4 to 6.7 start OpenGL (Mesa's EGL and its driver, about
// 50 MiB and 60 ms) only to ask whether they could draw title bars, which
// such a compositor never needs, so the game tells Qt it draws none
// (QT_WAYLAND_DISABLE_WINDOWDECORATION). Where the compositor frames no
// window and the game stays on Wayland, those Qt versions draw their title
// bars only once OpenGL has started; Qt 6.8 draws them without it. A player
// who names a buffer integration in QT_WAYLAND_CLIENT_BUFFER_INTEGRATION,
// or the wayland-egl platform, gets Qt's OpenGL path as asked.
void ChoosePlatform();

// Call once the application object exists and before any window is made:
// where ChoosePlatform had no X server to choose and so asked nothing, the
// compositor is asked over Qt's own connection whether it frames windows.
void ChooseTitleBars();

// True when the compositor `display` names (the environment's when null)
// frames the windows of its clients itself, which is what the game needs of
// it to run on Wayland; false also when it cannot be reached.
bool CompositorFramesWindows(const char* display = nullptr);

}  // namespace zelmora::forms
