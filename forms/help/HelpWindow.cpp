// A plain top-level text browser. The help file is data like any other: it is
// read only when it is a regular file of a sane size and shape, and the pages
// and images it names come only from files beside it. Qt's text engine lays
// out nested tables in time that doubles with each level and recurses for
// every level of nesting, and its HTML parser takes time that grows with
// depth times elements, so a page is measured before the engine sees it:
// its tags as that parser reads them, then the document it builds.
#include "help/HelpWindow.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <QAccessible>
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
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "DataFile.h"

namespace zelmora::forms {
namespace {

// Room for the help's tables and a screenful of its text at the game's font.
constexpr QSize kHelpSize(560, 460);

// The shipped help is under 9 KiB: room for one thirty times as long.
constexpr qint64 kLargestPage = 256 * 1024;
constexpr qint64 kLargestImage = 1024 * 1024;
constexpr int kWidestImage = 2048;
// A page's images together: the shipped help shows a handful of small ones.
constexpr qsizetype kMostImages = 64;
constexpr qint64 kMostPagePixels = 2 * qint64(kWidestImage) * kWidestImage;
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
// The shipped help has 354 tags. Qt's parser takes time that grows with
// the number of elements times their depth: 1,000 nested elements parse in
// about 15 ms, 36,000 in over 20 s.
constexpr qsizetype kMostTags = 4096;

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

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }

// Where a word of a tag ends, read as Qt's HTML parser reads it: a quote
// opens a quoted word only where the word begins (so `<b x">` holds no
// quoted text at all); otherwise the word runs up to a space, '=', '<', '>'
// or "/>".
qsizetype EndOfWord(const QByteArray& html, qsizetype at) {
  const qsizetype size = html.size();
  if (at < size && (html[at] == '"' || html[at] == '\'')) {
    const qsizetype close = html.indexOf(html[at], at + 1);
    return close < 0 ? size : close + 1;
  }
  while (at < size) {
    const char c = html[at];
    if (c == '>' || c == '<' || c == '=' || IsSpace(c) || (c == '/' && at + 1 < size && html[at + 1] == '>')) break;
    ++at;
  }
  return at;
}

QByteArray Unquoted(const QByteArray& word) {
  if (word.size() >= 2 && (word[0] == '"' || word[0] == '\'') && word.back() == word[0]) return word.mid(1, word.size() - 2);
  return word;
}

// The element names and text runs of a page as Qt's HTML parser meets them,
// counted generously: every '<' begins a tag for that parser, so every one
// that does not close an element or begin a comment is taken to open one.
// The parser's own time grows with the number of elements times their depth,
// so a page is refused before it parses when either is far beyond any help.
bool SaneShape(const QByteArray& original) {
  const QByteArray html = original.toLower();
  const qsizetype size = html.size();
  if (html.count('<') > kMostTags) return false;
  std::vector<QByteArray> open;
  // The cells in the current row of each open table, innermost last.
  std::vector<int> tables;
  int cells = 0;
  qsizetype run = 0;
  qsizetype i = 0;
  while (i < size) {
    const char c = html[i];
    if (c != '<') {
      run = IsSpace(c) ? 0 : run + 1;
      if (run > kLongestRun) return false;
      ++i;
      continue;
    }
    qsizetype at = i + 1;
    // Spaces may come between '<' and the tag's name, but not after "</".
    while (at < size && IsSpace(html[at])) ++at;
    if (html.mid(at, 3) == "!--") {
      const qsizetype end = html.indexOf("-->", at + 3);
      if (end < 0) break;
      i = end + 3;
      continue;
    }
    if (at < size && html[at] == '!') {
      const qsizetype end = html.indexOf('>', at);
      if (end < 0) break;
      i = end + 1;
      continue;
    }
    const bool closing = at < size && html[at] == '/';
    if (closing) ++at;
    const qsizetype nameEnd = EndOfWord(html, at);
    const QByteArray name = Unquoted(html.mid(at, nameEnd - at)).trimmed();
    at = nameEnd;
    // The attributes, word by word, up to the '>' that ends the tag.
    const qsizetype attributesStart = at;
    bool selfClosing = false;
    if (!closing) {
      while (at < size) {
        while (at < size && IsSpace(html[at])) ++at;
        if (at >= size || html[at] == '>' || html[at] == '/') break;
        const qsizetype keyEnd = EndOfWord(html, at);
        if (keyEnd == at) break;
        at = keyEnd;
        while (at < size && IsSpace(html[at])) ++at;
        if (at < size && html[at] == '=') {
          ++at;
          while (at < size && IsSpace(html[at])) ++at;
          at = EndOfWord(html, at);
        }
      }
    }
    while (at < size && html[at] != '>') {
      if (html[at] == '/') selfClosing = true;
      ++at;
    }
    const QByteArray attributes = html.mid(attributesStart, at - attributesStart);
    i = at + 1;
    // A cell spanning a million columns is a table of a million columns.
    for (qsizetype span = attributes.indexOf("span"); span >= 0; span = attributes.indexOf("span", span + 4)) {
      qsizetype digit = span + 4;
      while (digit < attributes.size() && (IsSpace(attributes[digit]) || attributes[digit] == '=' ||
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
    const std::string_view word(name.constData(), static_cast<std::size_t>(name.size()));
    // Where a line of text must break, a run of text ends.
    if (IsOneOf(word, {"br", "p", "div", "td", "th", "tr", "li", "table", "h1", "h2", "h3", "h4", "h5", "h6", "hr",
                     "ul", "ol", "dl", "dt", "dd", "pre", "blockquote", "img"})) {
      run = 0;
    }
    if (closing) {
      const auto match = std::find(open.rbegin(), open.rend(), name);
      if (name.isEmpty() || match == open.rend()) continue;
      const auto from = match.base() - 1;
      tables.resize(tables.size() - static_cast<std::size_t>(std::count(from, open.end(), QByteArray("table"))));
      open.erase(from, open.end());
      continue;
    }
    if (selfClosing || IsOneOf(word, {"br", "hr", "img", "meta", "link", "input", "col", "area", "base", "wbr",
                                    "param", "source", "embed", "basefont", "frame", "isindex", "keygen", "track"})) {
      continue;
    }
    // These end where the next one of their kind begins.
    if (!open.empty() && open.back() == name && IsOneOf(word, {"p", "li", "td", "th", "tr", "dt", "dd", "option"})) {
      open.pop_back();
    }
    open.push_back(name);
    if (word == "table") tables.push_back(0);
    if (word == "tr" && !tables.empty()) tables.back() = 0;
    if ((word == "td" || word == "th") && !tables.empty() && (++tables.back() > kWidestTable || ++cells > kMostCells)) {
      return false;
    }
    if (open.size() > kDeepestNesting || tables.size() > kDeepestTables) return false;
  }
  return true;
}

// A page parsed apart from any view, so that nothing it names is read and
// nothing of it is laid out.
class MeasuredPage : public QTextDocument {
 public:
  QVariant loadResource(int type, const QUrl&) override {
    if (type == QTextDocument::ImageResource) {
      QImage blank(1, 1, QImage::Format_ARGB32);
      blank.fill(Qt::transparent);
      return blank;
    }
    return QString();
  }
};

bool SaneFrames(QTextFrame* frame, std::size_t depth, int& cells) {
  if (depth > kDeepestTables) return false;
  if (const auto* table = qobject_cast<QTextTable*>(frame)) {
    if (table->columns() > kWidestTable) return false;
    cells += table->rows() * table->columns();
    if (cells > kMostCells) return false;
  }
  const QList<QTextFrame*> children = frame->childFrames();
  return std::all_of(children.begin(), children.end(),
                     [&](QTextFrame* child) { return SaneFrames(child, depth + 1, cells); });
}

// The page as Qt builds it, measured before any view lays it out: how deep
// its tables and frames nest, how many cells they hold, and the longest run
// of text a line cannot break in.
bool SaneDocument(const QString& page) {
  MeasuredPage document;
  document.setHtml(page);
  int cells = 0;
  if (!SaneFrames(document.rootFrame(), 0, cells)) return false;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    qsizetype run = 0;
    for (const QChar c : block.text()) {
      const bool breaks = c.isSpace() && c != QChar::Nbsp && c != QChar(0x2007) && c != QChar(0x202F);
      run = breaks ? 0 : run + 1;
      if (run > kLongestRun) return false;
    }
  }
  return true;
}

// At most `pixels` pixels.
std::optional<QImage> ReadImage(const QString& path, qint64 pixels) {
  std::optional<QByteArray> bytes = ReadRegularFile(path, kLargestImage);
  if (!bytes) return std::nullopt;
  QBuffer buffer(&*bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  // The size from the header, before a single pixel is decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kWidestImage || size.height() > kWidestImage ||
      qint64(size.width()) * size.height() > pixels) {
    return std::nullopt;
  }
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  return image;
}

}  // namespace

std::optional<QString> ReadHelpPage(const QString& path) {
  const std::optional<QByteArray> bytes = ReadRegularFile(path, kLargestPage);
  if (!bytes || bytes->trimmed().isEmpty()) return std::nullopt;
  // Decoded as the viewer shows it: by its byte-order mark, else the
  // encoding of its meta tag, UTF-8 when it names none. Everything below
  // measures this text, never the bytes.
  QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
  if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
  QString page = decoder.decode(*bytes);
  if (page.trimmed().isEmpty() || !SaneShape(page.toUtf8()) || !SaneDocument(page)) return std::nullopt;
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
  pageImages_.clear();
  pagePixels_ = 0;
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
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    // One image per file, whatever query or fragment names it; Qt's text
    // engine would keep each name's copy apart.
    const QString file = ownFile(name.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment));
    if (file.isEmpty()) return blank;
    if (const auto seen = pageImages_.constFind(file); seen != pageImages_.constEnd()) return *seen;
    std::optional<QImage> image;
    if (pageImages_.size() < kMostImages) image = ReadImage(file, kMostPagePixels - pagePixels_);
    if (image) {
      pagePixels_ += qint64(image->width()) * image->height();
    } else {
      image = blank;
    }
    pageImages_.insert(file, *image);
    return *image;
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
  if (page != current) {
    // Each page has the budget of images to itself.
    pageImages_.clear();
    pagePixels_ = 0;
  }
  // Always as HTML: a name ending in .md would otherwise be read as Markdown.
  QTextBrowser::doSetSource(url, QTextDocument::HtmlResource);
  pendingUrl_.clear();
  pendingPage_.clear();
}

bool HelpWindow::focusNextPrevChild(bool next) {
  const QTextCursor before = textCursor();
  const bool kept = QTextBrowser::focusNextPrevChild(next);
  // The text engine selects the link without a word of it to anyone: a
  // reader hears of the new selection as of any other.
  const QTextCursor after = textCursor();
  if (QAccessible::isActive() &&
      (after.selectionStart() != before.selectionStart() || after.selectionEnd() != before.selectionEnd())) {
    QAccessibleTextSelectionEvent event(this, after.selectionStart(), after.selectionEnd());
    event.setCursorPosition(after.position());
    QAccessible::updateAccessibility(&event);
  }
  return kept;
}

}  // namespace zelmora::forms
