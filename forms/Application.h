// The look shared by the program and its window tests: the widget style, the
// Japanese font, the compiled-in pictures and the program icon.
#pragma once

namespace zelmora::forms {

// Call once, after the QApplication exists and before any window is built.
void SetUpApplication();

}  // namespace zelmora::forms
