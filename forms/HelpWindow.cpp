// A plain top-level text browser; links within the help file are followed,
// nothing is ever fetched from outside.
#include "HelpWindow.h"

#include <algorithm>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>

namespace zelmora::forms {
namespace {

// Room for the help's tables and a screenful of its text at the game's font.
constexpr QSize kHelpSize(560, 460);

}  // namespace

HelpWindow::HelpWindow() : QTextBrowser(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(false);
  setOpenLinks(true);
  setWindowTitle(QString::fromUtf16(u"Zelmora ヘルプ"));
  connect(this, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = documentTitle();
    setWindowTitle(title.isEmpty() ? QString::fromUtf16(u"Zelmora ヘルプ") : title);
  });

  // The keys of a browser, wherever the focus is in the window.
  const auto shortcut = [this](QList<QKeySequence> keys, auto slot) {
    // A key listed twice would make the action ambiguous, and it would never fire.
    keys.removeIf([](const QKeySequence& key) { return key.isEmpty(); });
    for (qsizetype i = keys.size() - 1; i > 0; --i) {
      if (keys.indexOf(keys.at(i)) < i) keys.removeAt(i);
    }
    auto* action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
  };
  QList<QKeySequence> close = QKeySequence::keyBindings(QKeySequence::Close);
  close << QKeySequence(Qt::Key_Escape) << QKeySequence(Qt::CTRL | Qt::Key_W);
  shortcut(close, &QWidget::close);
  shortcut(QKeySequence::keyBindings(QKeySequence::Back) << QKeySequence(Qt::ALT | Qt::Key_Left),
           &QTextBrowser::backward);
  shortcut(QKeySequence::keyBindings(QKeySequence::Forward) << QKeySequence(Qt::ALT | Qt::Key_Right),
           &QTextBrowser::forward);

  // Never larger than most of the screen, at any scale.
  QSize size = kHelpSize;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize room = screen->availableGeometry().size() * 9 / 10;
    size = size.boundedTo(room);
  }
  resize(size);
}

void HelpWindow::openContents(const QString& path) {
  setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
  verticalScrollBar()->setValue(0);
}

}  // namespace zelmora::forms
