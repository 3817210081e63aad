// The game's own small help viewer, showing the HTML help file beside the
// program from its contents page.
#pragma once

#include <QTextBrowser>

namespace zelmora::forms {

class HelpWindow : public QTextBrowser {
  Q_OBJECT

 public:
  HelpWindow();

  // Shows `path` from its beginning, where the contents are.
  void openContents(const QString& path);
};

}  // namespace zelmora::forms
