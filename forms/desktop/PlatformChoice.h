// Which of Qt's platforms the game runs on, chosen before the application
// object is made.
#pragma once

namespace zelmora::forms {

// On a Wayland compositor that neither frames its clients' windows
// (zxdg_decoration_manager_v1) nor places their dialogs (xdg_wm_dialog_v1),
// Qt would draw title bars of its own, which cut the game's titles short and
// offer buttons its fixed windows do not have, and no window of the game
// could be centred. Where that compositor runs an X server for older
// programs, the game goes through it instead: there the compositor frames
// and places the windows as any X11 window manager does. A platform the
// player names in QT_QPA_PLATFORM always wins.
void ChoosePlatform();

// True when the compositor `display` names (the environment's when null)
// offers what the game needs of it to run on Wayland itself; false also when
// it cannot be reached.
bool CompositorFramesWindows(const char* display = nullptr);

}  // namespace zelmora::forms
