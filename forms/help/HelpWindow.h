// The game's own small help viewer, showing the HTML help file beside the
// program from its contents page.
#pragma once

#include <optional>

#include <QHash>
#include <QImage>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

namespace zelmora::forms {

// The help page at `path` as the viewer shows it, or nothing when it is no
// help page the viewer can show safely: not a regular file, empty, larger
// than any help the game ships, or nested deeper than the text engine can
// lay out in good time.
std::optional<QString> ReadHelpPage(const QString& path);

class HelpWindow : public QTextBrowser {
  Q_OBJECT

 public:
  HelpWindow();

  // Reads the help page at `path` (ReadHelpPage) and shows it from its
  // beginning, where the contents are; links and images are then taken from
  // the folder of `path` alone. False, and nothing changed, when it is no
  // page the viewer can show safely.
  bool openContents(const QString& path);

  // Only a regular file in the help's own folder, of a sane size, and for
  // pages only one that ReadHelpPage accepts; anything else is refused
  // without being opened. A page's images are one per file, and bounded in
  // number and in pixels together.
  QVariant loadResource(int type, const QUrl& name) override;

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
  // Tab and Shift+Tab select the next or previous link, and tell a reader.
  bool focusNextPrevChild(bool next) override;

 private:
  // The local file `name` stands for, when it is a file in the help's own
  // folder; empty otherwise.
  QString ownFile(const QUrl& name) const;

  QString folder_;
  // The page read for the source being set, so that it is read only once:
  // Qt asks for it by its name as the source is set.
  QUrl pendingUrl_;
  QString pendingPage_;
  // The images of the page shown, by file, and their pixels together.
  QHash<QString, QImage> pageImages_;
  qint64 pagePixels_ = 0;
};

}  // namespace zelmora::forms
