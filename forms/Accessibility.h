// What assistive technology is told about the game's windows: each client
// area lists only the controls a player can see, and pictures are graphics.
#pragma once

namespace zelmora::forms {

// Call once, after the QApplication exists and before any window is built.
void InstallAccessibility();

}  // namespace zelmora::forms
