// A plain top-level text browser; links within the help file are followed,
// nothing is ever fetched from outside.
#include "HelpWindow.h"

#include <QScrollBar>
#include <QUrl>

namespace zelmora::forms {

HelpWindow::HelpWindow() : QTextBrowser(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(false);
  setOpenLinks(true);
  resize(520, 440);
  connect(this, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = documentTitle();
    setWindowTitle(title.isEmpty() ? QString::fromUtf16(u"Zelmora ヘルプ") : title);
  });
}

void HelpWindow::openContents(const QString& path) {
  setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
  verticalScrollBar()->setValue(0);
}

}  // namespace zelmora::forms
