// What assistive technology is told about the game's windows.
//
// The start and game windows are frames, the dialogs dialogs and the message
// boxes alerts, each named by its title. Every window lists what a player can
// see, in the order the eye reads it (top to bottom, then left to right),
// which is also the order the focus moves in; the board is a table of its own
// (BoardTable.h). Hidden windows, hidden controls and decoration are out
// of the tree, and an object out of the tree says nothing when it changes.
#pragma once

#include <QAccessible>

namespace zelmora::forms {

// Call once, after the QApplication exists and before any window is built.
void InstallAccessibility();

// Whether a screen reader is told of `event`. A change to what does not show
// (a hidden picture, a window being built or closed) is not news to it: it
// finds the object as it is when it shows.
bool ReaderHears(const QAccessibleEvent& event);

}  // namespace zelmora::forms
