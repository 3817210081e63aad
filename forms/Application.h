// The look shared by the program and its window tests: the widget style, the
// Japanese font, the compiled-in pictures and the program icon.
#pragma once

namespace zelmora::forms {

// Call once, before the QApplication is made: what Qt reads while it starts.
// False, and stderr says why, when Qt could not start: no display to open,
// too few files allowed open.
bool PrepareApplication();

// Call once, after the QApplication exists and before any window is built.
void SetUpApplication();

}  // namespace zelmora::forms
