// A plain top-level text browser. The help file is data like any other: it is
// read only when it is a regular file of a sane size and shape, and the pages
// and images it names come only from files beside it. Qt's text engine lays
// out nested tables in time that doubles with each level and recurses for
// every level of nesting, so a page is measured before the engine sees it.
#include "help/HelpWindow.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QScrollBar>
#include <QStringDecoder>

#include "DataFile.h"

namespace zelmora::forms {
namespace {

// Room for the help's tables and a screenful of its text at the game's font.
constexpr QSize kHelpSize(560, 460);

// The shipped help is under 9 KiB: room for one thirty times as long.
constexpr qint64 kLargestPage = 256 * 1024;
constexpr qint64 kLargestImage = 1024 * 1024;
constexpr int kWidestImage = 2048;
// The shipped help nests five elements deep and never puts a table in a table.
constexpr std::size_t kDeepestNesting = 40;
constexpr std::size_t kDeepestTables = 3;
// Its widest table has two columns and all its tables hold 116 cells. Each
// cell costs the text engine tens of kilobytes, and a row's layout time grows
// faster than its number of cells.
constexpr int kWidestTable = 64;
constexpr int kMostCells = 1024;
// The shipped help spans no cells at all.
constexpr int kWidestSpan = 100;
// Text without a break is laid out in time that grows faster than its length;
// the shipped help's longest run is 344 bytes (a line of Japanese).
constexpr qsizetype kLongestRun = 16 * 1024;

// Up to `cap` bytes of the regular file `path`, or nothing. A device or a pipe
// is never even opened: opening one may block, or do something of its own.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 cap) {
  DataFile file = ReadDataFile(QFile::encodeName(path).toStdString(), static_cast<std::size_t>(cap));
  if (!file) return std::nullopt;
  return QByteArray(reinterpret_cast<const char*>(file.bytes.data()), static_cast<qsizetype>(file.bytes.size()));
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the text engine can lay `html` out in good time: it walks the
// elements as a lenient HTML parser would and counts generously, so that an
// odd page is refused rather than a hostile one shown.
bool SaneShape(const QByteArray& original) {
  const QByteArray html = original.toLower();
  const qsizetype size = html.size();
  std::vector<std::string_view> open;
  // The cells in the current row of each open table, innermost last.
  std::vector<int> tables;
  int cells = 0;
  qsizetype run = 0;
  qsizetype i = 0;
  while (i < size) {
    const char c = html[i];
    if (c != '<') {
      run = (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') ? 0 : run + 1;
      if (run > kLongestRun) return false;
      ++i;
      continue;
    }
    if (html.mid(i, 4) == "<!--") {
      const qsizetype end = html.indexOf("-->", i + 4);
      if (end < 0) break;
      i = end + 3;
      continue;
    }
    const bool closing = i + 1 < size && html[i + 1] == '/';
    qsizetype at = i + (closing ? 2 : 1);
    const qsizetype nameStart = at;
    while (at < size && ((html[at] >= 'a' && html[at] <= 'z') || (html[at] >= '0' && html[at] <= '9'))) ++at;
    if (at == nameStart && !closing && (at >= size || (html[at] != '!' && html[at] != '?'))) {
      // A lone '<' is text.
      ++run;
      ++i;
      continue;
    }
    const std::string_view name(html.constData() + nameStart, static_cast<std::size_t>(at - nameStart));
    char quote = 0;
    while (at < size && (quote != 0 || html[at] != '>')) {
      if (quote != 0) {
        if (html[at] == quote) quote = 0;
      } else if (html[at] == '"' || html[at] == '\'') {
        quote = html[at];
      }
      ++at;
    }
    const bool selfClosing = at < size && html[at - 1] == '/';
    const QByteArray attributes = html.mid(nameStart + static_cast<qsizetype>(name.size()),
                                           at - nameStart - static_cast<qsizetype>(name.size()));
    i = at + 1;
    if (name.empty()) continue;  // <!doctype>, </>, <?…>
    // A cell spanning a million columns is a table of a million columns.
    for (qsizetype span = attributes.indexOf("span"); span >= 0; span = attributes.indexOf("span", span + 4)) {
      qsizetype digit = span + 4;
      while (digit < attributes.size() && (attributes[digit] == ' ' || attributes[digit] == '=' ||
                                           attributes[digit] == '"' || attributes[digit] == '\'')) {
        ++digit;
      }
      qsizetype digits = 0;
      while (digit + digits < attributes.size() && attributes[digit + digits] >= '0' &&
             attributes[digit + digits] <= '9') {
        ++digits;
      }
      if (digits > 0 && (digits > 4 || attributes.mid(digit, digits).toInt() > kWidestSpan)) return false;
    }
    // Where a line of text must break, a run of text ends.
    if (IsOneOf(name, {"br", "p", "div", "td", "th", "tr", "li", "table", "h1", "h2", "h3", "h4", "h5", "h6", "hr",
                     "ul", "ol", "dl", "dt", "dd", "pre", "blockquote", "img"})) {
      run = 0;
    }
    if (closing) {
      const auto match = std::find(open.rbegin(), open.rend(), name);
      if (match == open.rend()) continue;
      const auto from = match.base() - 1;
      tables.resize(tables.size() - static_cast<std::size_t>(std::count(from, open.end(), std::string_view("table"))));
      open.erase(from, open.end());
      continue;
    }
    if (selfClosing || IsOneOf(name, {"br", "hr", "img", "meta", "link", "input", "col", "area", "base", "wbr", "param",
                                    "source", "embed", "basefont", "frame", "isindex", "keygen", "track"})) {
      continue;
    }
    // These end where the next one of their kind begins.
    if (!open.empty() && open.back() == name && IsOneOf(name, {"p", "li", "td", "th", "tr", "dt", "dd", "option"})) {
      open.pop_back();
    }
    open.push_back(name);
    if (name == "table") tables.push_back(0);
    if (name == "tr" && !tables.empty()) tables.back() = 0;
    if ((name == "td" || name == "th") && !tables.empty() && (++tables.back() > kWidestTable || ++cells > kMostCells)) {
      return false;
    }
    if (open.size() > kDeepestNesting || tables.size() > kDeepestTables) return false;
    // A style sheet or a script is not markup; its end tag ends it.
    if (IsOneOf(name, {"style", "script", "title", "textarea"})) {
      const qsizetype end = html.indexOf("</" + QByteArray(name.data(), static_cast<qsizetype>(name.size())), i);
      if (end < 0) break;
      i = end;
    }
  }
  return true;
}

std::optional<QImage> ReadImage(const QString& path) {
  std::optional<QByteArray> bytes = ReadRegularFile(path, kLargestImage);
  if (!bytes) return std::nullopt;
  QBuffer buffer(&*bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  // The size from the header, before a single pixel is decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kWidestImage || size.height() > kWidestImage) return std::nullopt;
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  return image;
}

}  // namespace

std::optional<QString> ReadHelpPage(const QString& path) {
  const std::optional<QByteArray> bytes = ReadRegularFile(path, kLargestPage);
  if (!bytes || bytes->trimmed().isEmpty() || !SaneShape(*bytes)) return std::nullopt;
  // The encoding of the page's meta tag, UTF-8 when it names none.
  QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  QString page = decoder.decode(*bytes);
  if (page.trimmed().isEmpty()) return std::nullopt;
  return page;
}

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

bool HelpWindow::openContents(const QString& path) {
  const QFileInfo file(path);
  std::optional<QString> page = ReadHelpPage(QDir::cleanPath(file.absoluteFilePath()));
  if (!page) return false;
  folder_ = QDir::cleanPath(file.absolutePath());
  const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
  pendingUrl_ = url;
  pendingPage_ = std::move(*page);
  if (source() == url) {
    reload();
  } else {
    setSource(url, QTextDocument::HtmlResource);
  }
  pendingUrl_.clear();
  pendingPage_.clear();
  verticalScrollBar()->setValue(0);
  return true;
}

QString HelpWindow::ownFile(const QUrl& name) const {
  if (folder_.isEmpty()) return {};
  // Names without a scheme are taken relative to the help's folder, where
  // every page shown comes from.
  const QUrl url = name.isRelative() ? QUrl::fromLocalFile(folder_ + u'/').resolved(name) : name;
  if (!url.isLocalFile() || !url.host().isEmpty()) return {};
  const QString path = QDir::cleanPath(url.toLocalFile());
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0 || slash + 1 == path.size() || QStringView(path).left(std::max<qsizetype>(slash, 1)) != folder_) {
    return {};
  }
  return path;
}

QVariant HelpWindow::loadResource(int type, const QUrl& name) {
  // What is refused is answered with an empty value rather than none: for
  // none, Qt's text engine would open the file by its name itself.
  if (type == QTextDocument::ImageResource) {
    const QString file = ownFile(name);
    if (std::optional<QImage> image = file.isEmpty() ? std::nullopt : ReadImage(file)) return *image;
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
  }
  if (type == QTextDocument::HtmlResource) {
    const QUrl page = name.adjusted(QUrl::RemoveFragment);
    if (!pendingUrl_.isEmpty() && page == pendingUrl_) return pendingPage_;
    const QString file = ownFile(page);
    if (std::optional<QString> read = file.isEmpty() ? std::nullopt : ReadHelpPage(file)) return *read;
  }
  // Style sheets and anything else the page names are never loaded.
  return QString();
}

void HelpWindow::doSetSource(const QUrl& name, QTextDocument::ResourceType) {
  const QUrl current = source().adjusted(QUrl::RemoveFragment);
  const QUrl url = name.isRelative() && !current.isEmpty() ? current.resolved(name) : name;
  const QUrl page = url.adjusted(QUrl::RemoveFragment);
  if (page != current && page != pendingUrl_) {
    // A link to a page the viewer cannot show leaves the one it shows.
    const QString file = ownFile(page);
    std::optional<QString> read = file.isEmpty() ? std::nullopt : ReadHelpPage(file);
    if (!read) return;
    pendingUrl_ = page;
    pendingPage_ = std::move(*read);
  }
  // Always as HTML: a name ending in .md would otherwise be read as Markdown.
  QTextBrowser::doSetSource(url, QTextDocument::HtmlResource);
  pendingUrl_.clear();
  pendingPage_.clear();
}

}  // namespace zelmora::forms
