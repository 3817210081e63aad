// The help file as data the game does not trust: what the viewer refuses,
// what it shows, and that a hostile file can neither crash, freeze nor
// exhaust the machine. Each file is opened in a child under limits.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "desktop/Placement.h"
#include "help/HelpWindow.h"
#include "TestSupport.h"

namespace zelmora::forms::test {
namespace {

// Feeds the help viewer generated files and folders and checks what it shows. The table-driven
// test builds each scene in a fresh temporary folder, hands the path to a child process through an
// environment variable, and compares the lines the child prints with the expected verdict. Other
// tests call HelpWindow::loadResource directly to pin down which images load and how many, run the
// game on a bare X server, and check the message shown for a refused file. The tests that act as
// children skip themselves unless their variable is set, so an ordinary run passes over them.
const char kHelpCase[] = "ZELMORA_HELP_CASE";
// Optional: a link the child follows once the page is shown. When it is unset or empty, the child
// prints no "stayed" line.
const char kHelpFollow[] = "ZELMORA_HELP_FOLLOW";

QByteArray Repeat(const QByteArray& piece, int times) { return piece.repeated(times); }

QByteArray Page(const QByteArray& body) { return "<html><body>" + body + "</body></html>"; }

// Puts one x at the centre of `depth` nested elements: with <div> and depth 2 the body is
// <div><div>x</div></div>.
QByteArray Nested(const QByteArray& open, const QByteArray& close, int depth) {
  return Page(Repeat(open, depth) + "x" + Repeat(close, depth));
}

// Gives an empty array when the file cannot be opened. The case that expects the shipped help to
// be shown then fails, since an empty file is expected to be refused.
QByteArray Shipped() {
  QFile file(QStringLiteral(ZELMORA_DATA_DIR "/zelmora.hlp"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A BMP header that promises an image far too large to decode.
QByteArray HugeBitmap() {
  // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP. No pixel data
  // follows them.
  QByteArray bmp(54, '\0');
  // Writes the low byte first, as BMP fields require: 100000 is 0x186A0, so put(18, 100000, 4)
  // stores A0 86 01 00.
  const auto put = [&bmp](int at, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, 54, 4);
  // The pixel data is said to begin at byte 54, which is exactly where the file ends.
  put(10, 54, 4);
  put(14, 40, 4);
  // Width and height. With the 24 bits per pixel set below, a row takes 300,000 bytes and the
  // whole image 30,000,000,000.
  put(18, 100000, 4);
  put(22, 100000, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return bmp;
}

// The page as UTF-16 with a byte-order mark, as an editor may save it.
QByteArray Utf16(const QByteArray& utf8) {
  const QString text = QString::fromUtf8(utf8);
  // FF FE marks little-endian order, so the loop has to append the low byte of each unit first:
  // 'x' becomes 78 00. Swapping either one alone would make the text unreadable.
  QByteArray bytes("\xFF\xFE", 2);
  for (const QChar c : text) {
    bytes += static_cast<char>(c.unicode() & 0xFF);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  return bytes;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, and
// the caller carries on. The file is closed on return, so the contents can be read as soon as the
// call is over.
void Write(const QString& path, const QByteArray& contents) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(contents), contents.size());
}

// The child: opens the help file named in its environment as the game does
// and reports what it shows, how long it took and its peak memory.
TEST(HelpFileChild, OpensTheHelpFileItIsGiven) {
  const QString path = qEnvironmentVariable(kHelpCase);
  if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of HelpFile tests";
  // Started before the host is built, so the reported time covers building it, opening the file,
  // layout and painting.
  QElapsedTimer clock;
  clock.start();
  QtFormHost host;
  const bool shown = host.openHelp(path.toStdString());
  // Stays "refused" unless openHelp returns true and a help window exists as well.
  std::string verdict = "refused";
  if (HelpWindow* help = host.helpWindow(); shown && help) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    // Laid out and painted in full, as the player scrolls through it.
    help->document()->setTextWidth(help->viewport()->width());
    (void)help->document()->size();
    (void)help->grab();
    verdict = "shown";
    if (const QString follow = qEnvironmentVariable(kHelpFollow); !follow.isEmpty()) {
      // Remembered before the link is followed, because setSource would change it if the viewer
      // accepted the link.
      const QUrl before = help->source();
      help->setSource(QUrl(follow));
      (void)help->grab();
      std::cout << "stayed " << (help->source() == before ? "yes" : "no") << '\n';
    }
    std::cout << "text " << help->toPlainText().size() << '\n';
  }
  // Stays 0 when the status file cannot be opened or has no such line.
  long long peak = 0;
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      // VmHWM is the process's peak resident memory. From a line such as "VmHWM:   51200 kB",
      // mid(6) drops the label, trimmed() the padding, and the first word left is 51200.
      if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
  }
  // Printed for a refused file too, so the parent can tell a refusal from a child that died before
  // reaching this line.
  std::cout << "verdict " << verdict << "\nms " << clock.elapsed() << "\npeak-kib " << peak << std::endl;
}

enum class Shows { Refused, Shown };

// One row of the table below: a scene to build, the verdict expected from the child, and
// optionally a link to follow.
struct HelpCase {
  const char* name;
  // Writes zelmora.hlp, and anything it names, into `dir`.
  std::function<void(const QDir& dir)> scene;
  Shows shows;
  const char* follow = nullptr;  // a link then followed: the page must stay
  // For a scene that rests on file permissions, which root bypasses. Such a row is left out when
  // the test runs as root.
  bool asUserOnly = false;
};

// The name must stay zelmora.hlp, since that is the path the parent passes to the child for each
// scene.
void HelpIs(const QByteArray& contents, const QDir& dir) { Write(dir.filePath(QStringLiteral("zelmora.hlp")), contents); }

// For scenes that consist of the help file alone. The contents are captured by value because the
// scene runs later, when the argument is long gone.
std::function<void(const QDir&)> HelpOf(QByteArray contents) {
  return [contents](const QDir& dir) { HelpIs(contents, dir); };
}

TEST(HelpFile, AHostileHelpFileIsRefusedOrShownSafely) {
  // Many rows come in pairs on either side of a limit: 512 table rows are shown and 5,000 refused,
  // a word of 16,000 letters is shown and one of 20,000 refused. The viewer's limits may move
  // within such a gap without breaking a row. The verdict is about the page itself, so a page
  // whose image or style sheet cannot be loaded still counts as shown.
  const std::vector<HelpCase> cases = {
      {"the shipped help", HelpOf(Shipped()), Shows::Shown},
      {"tables three deep", HelpOf(Nested("<table><tr><td>", "</td></tr></table>", 3)), Shows::Shown},
      {"tables 10,000 deep", HelpOf(Nested("<table><tr><td>", "</td></tr></table>", 10000)), Shows::Refused},
      {"tables 20 deep", HelpOf(Nested("<table><tr><td>", "</td></tr></table>", 20)), Shows::Refused},
      {"tables 20 deep, never closed", HelpOf(Page(Repeat("<table><tr><td>", 20))), Shows::Refused},
      {"100,000 nested divs", HelpOf(Nested("<div>", "</div>", 100000)), Shows::Refused},
      {"1,000 nested divs", HelpOf(Nested("<div>", "</div>", 1000)), Shows::Refused},
      {"100,000 unclosed <b><i>", HelpOf(Page(Repeat("<b><i>", 100000) + "x")), Shows::Refused},
      {"1,000 unclosed <b><i>", HelpOf(Page(Repeat("<b><i>", 1000) + "x")), Shows::Refused},
      {"a word of 5 million letters", HelpOf(Page(QByteArray(5'000'000, 'w'))), Shows::Refused},
      {"a word of 20,000 letters", HelpOf(Page(QByteArray(20'000, 'w'))), Shows::Refused},
      {"a word of 16,000 letters", HelpOf(Page(QByteArray(16'000, 'w'))), Shows::Shown},
      {"a row of 20,000 cells", HelpOf(Page("<table><tr>" + Repeat("<td>x</td>", 20000) + "</tr></table>")),
       Shows::Refused},
      {"a row of 64 cells", HelpOf(Page("<table><tr>" + Repeat("<td>x</td>", 64) + "</tr></table>")), Shows::Shown},
      {"5,000 rows", HelpOf(Page("<table>" + Repeat("<tr><td>x</td><td>y</td></tr>\n", 5000) + "</table>")),
       Shows::Refused},
      {"512 rows", HelpOf(Page("<table>" + Repeat("<tr><td>x</td><td>y</td></tr>\n", 512) + "</table>")),
       Shows::Shown},
      {"a cell spanning a million columns", HelpOf(Page("<table><tr><td colspan=\"1000000\">x</td></tr></table>")),
       Shows::Refused},
      {"a cell spanning a million rows", HelpOf(Page("<table><tr><td rowspan=1000000>x</td></tr></table>")),
       Shows::Refused},
      {"a cell spanning ten columns", HelpOf(Page("<table><tr><td colspan='10'>x</td></tr></table>")), Shows::Shown},
      {"an image a million pixels wide", HelpOf(Page("<img src=\"x\" width=\"1000000\" height=\"1000000\">")),
       Shows::Shown},
      {"larger than any help", HelpOf(Page(Repeat("<p>Zelmora</p>\n", 20000))), Shows::Refused},
      {"an image of /dev/zero", HelpOf(Page("<img src=\"/dev/zero\">x")), Shows::Shown},
      {"an image of file:///dev/urandom", HelpOf(Page("<img src=\"file:///dev/urandom\">x")), Shows::Shown},
      {"a background of /dev/zero", HelpOf("<html><body background=\"/dev/zero\">x</body></html>"), Shows::Shown},
      {"a link to file:///dev/urandom", HelpOf(Page("<a href=\"file:///dev/urandom\">x</a>")), Shows::Shown,
       "file:///dev/urandom"},
      {"a link to a page elsewhere", HelpOf(Page("<a href=\"http://example.invalid/\">x</a>")), Shows::Shown,
       "http://example.invalid/"},
      {"a link to a FIFO beside it",
       [](const QDir& dir) {
         HelpIs(Page("<a href=\"fifo.hlp\">x</a>"), dir);
         // Opening a FIFO for reading normally blocks until someone writes to it, and nobody does
         // here. A viewer that opened it blindly would hang until the child's limits end it.
         ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.hlp"))).constData(), 0600), 0);
       },
       Shows::Shown, "fifo.hlp"},
      {"a link to a page too deep beside it",
       [](const QDir& dir) {
         HelpIs(Page("<a href=\"deep.hlp\">x</a>"), dir);
         // The same nesting is refused when it is the help file itself. Reached through a link it
         // must be refused as well, and the first page must stay.
         Write(dir.filePath(QStringLiteral("deep.hlp")), Nested("<table><tr><td>", "</td></tr></table>", 20));
       },
       Shows::Shown, "deep.hlp"},
      {"an image that is a FIFO",
       [](const QDir& dir) {
         HelpIs(Page("<img src=\"fifo\">x"), dir);
         ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
       },
       Shows::Shown},
      {"an image that promises 100,000 x 100,000 pixels",
       [](const QDir& dir) {
         HelpIs(Page("<img src=\"huge.bmp\">x"), dir);
         // Only the image is refused here. The page around it must still come up.
         Write(dir.filePath(QStringLiteral("huge.bmp")), HugeBitmap());
       },
       Shows::Shown},
      {"a style sheet of /dev/zero", HelpOf("<html><head><link rel=\"stylesheet\" href=\"/dev/zero\"></head>x</html>"),
       Shows::Shown},
      // Pages that read one way byte by byte and another to Qt's parser.
      {"tables 20 deep behind a stray quote",
       HelpOf("<html><body><b x\">" + Repeat("<table><tr><td>", 20) + " x<b y\">"), Shows::Refused},
      {"tables 20 deep as < table>", HelpOf(Page(Repeat("< table><tr><td>", 20) + "x")), Shows::Refused},
      {"tables 20 deep in UTF-16 with a byte-order mark",
       HelpOf(Utf16(Page(Repeat("<table><tr><td>", 20) + "x"))), Shows::Refused},
      {"the shipped help in UTF-16 with a byte-order mark", HelpOf(Utf16(Shipped())), Shows::Shown},
      {"tables 20 deep named in quotes", HelpOf(Page(Repeat("<\"table\"><tr><td>", 20) + "x")), Shows::Refused},
      {"divs closed inside their own quotes", HelpOf(Page(Repeat("<div a=\"</div>\">", 2000) + "x")),
       Shows::Refused},
      {"36,000 nested divs", HelpOf(Page(Repeat("<div>", 36000) + "x" + Repeat("</div>", 36000))), Shows::Refused},
      {"36,000 tags of no known name", HelpOf(Page(Repeat("<+", 36000) + "x")), Shows::Refused},
      {"4,800 cells behind a stray quote",
       HelpOf("<html><body><b x\"><table>" + Repeat("<tr><td>x</td><td>y</td></tr>", 2400) + "</table>"),
       Shows::Refused},
      {"200 names of one image, each with its own query",
       [](const QDir& dir) {
         QByteArray body;
         // The names differ only in the part after the question mark, so all 200 lead to one file.
         // Decoded once per name, they would need 200 times 16 MiB, or 3,200 MiB.
         for (int i = 0; i < 200; ++i) body += "<img src=\"big.png?" + QByteArray::number(i) + "\">";
         HelpIs(Page(body), dir);
         QImage square(2048, 2048, QImage::Format_RGB32);
         square.fill(Qt::blue);
         ASSERT_TRUE(square.save(dir.filePath(QStringLiteral("big.png"))));
       },
       Shows::Shown},
      {"200 images of 2048 x 2048 pixels",
       [](const QDir& dir) {
         QByteArray body;
         QImage square(2048, 2048, QImage::Format_RGB32);
         square.fill(Qt::blue);
         for (int i = 0; i < 200; ++i) {
           body += "<img src=\"big" + QByteArray::number(i) + ".png\">";
           const QString name = dir.filePath(QStringLiteral("big%1.png").arg(i));
           // Only the first picture is encoded and the other 199 are copies of its file, which
           // spares the slow PNG encoding. QFile::copy fails if the target exists, so this relies
           // on the folder being new.
           if (i == 0) {
             ASSERT_TRUE(square.save(name));
           } else {
             ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("big0.png")), name));
           }
         }
         HelpIs(Page(body), dir);
       },
       Shows::Shown},
      {"an empty file", HelpOf({}), Shows::Refused},
      {"only blanks", HelpOf(" \n\t\n"), Shows::Refused},
      {"a file that cannot be read",
       [](const QDir& dir) {
         HelpIs(Shipped(), dir);
         // The permissions are taken away only after the file is written, because Write has to
         // open it first.
         ASSERT_EQ(chmod(QFile::encodeName(dir.filePath(QStringLiteral("zelmora.hlp"))).constData(), 0), 0);
       },
       Shows::Refused, nullptr, true},
      {"a FIFO",
       [](const QDir& dir) {
         ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("zelmora.hlp"))).constData(), 0600), 0);
       },
       Shows::Refused},
      {"a folder", [](const QDir& dir) { ASSERT_TRUE(dir.mkdir(QStringLiteral("zelmora.hlp"))); }, Shows::Refused},
      {"a link to /dev/zero",
       [](const QDir& dir) {
         // The target comes first and the link's own path second. Reading through this link would
         // never reach an end.
         ASSERT_EQ(symlink("/dev/zero", QFile::encodeName(dir.filePath(QStringLiteral("zelmora.hlp"))).constData()), 0);
       },
       Shows::Refused},
  };
  // The effective user decides here, because that is the one file permissions are checked against.
  const bool root = geteuid() == 0;
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asUserOnly && root) {
      std::cout << "[ SKIPPED  ] " << c.name << ": permissions do not bind root\n";
      continue;
    }
    // A new folder for each case, removed at the end of the iteration. It has to outlive the
    // child, which opens the file by its path.
    QTemporaryDir dir;
    c.scene(QDir(dir.path()));
    QStringList env{QString::fromLatin1(kHelpCase) + u'=' + QDir(dir.path()).filePath(QStringLiteral("zelmora.hlp"))};
    if (c.follow) env << QString::fromLatin1(kHelpFollow) + u'=' + QString::fromLatin1(c.follow);
    // Far more than the help needs, far less than the machine has.
    const ChildRun run = RunTestInChild(QStringLiteral("HelpFileChild.*"), env, {60, 1536}, 120000);
    // An ASSERT, so the first child that does not finish ends the whole table. The checks below
    // are EXPECTs and let the remaining cases run.
    ASSERT_TRUE(run.finished) << "the child crashed, froze or ran out of memory";
    EXPECT_EQ(run.exitCode, 0);
    // The exit code alone would not do, since the child exits with 0 after a refusal as well as
    // after showing the page.
    EXPECT_EQ(Reported(run.output, "verdict"), c.shows == Shows::Shown ? "shown" : "refused");
    if (c.follow) {
      EXPECT_EQ(Reported(run.output, "stayed"), "yes") << "the link was followed";
    }
    std::cout << "[ MEASURED ] " << c.name << ": " << Reported(run.output, "verdict").constData() << " in "
              << Reported(run.output, "ms").constData() << " ms, peak " << Reported(run.output, "peak-kib").constData()
              << " KiB\n";
  }
}

// Images come only from regular files beside the help, each of a sane size.
TEST(HelpFile, ImagesComeOnlyFromFilesBesideTheHelp) {
  // The layout is game/ with the help in it, game/sub/ below it and other/ beside it. The same
  // picture lies in all three, so only its place decides whether it loads.
  QTemporaryDir top;
  const QDir dir(QDir(top.path()).filePath(QStringLiteral("game")));
  ASSERT_TRUE(QDir().mkdir(dir.path()));
  ASSERT_TRUE(QDir().mkdir(QDir(top.path()).filePath(QStringLiteral("other"))));
  ASSERT_TRUE(dir.mkdir(QStringLiteral("sub")));
  // 8 x 6 pixels, so that a loaded picture cannot be mistaken for the 1 x 1 image that stands for
  // a refused one.
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (const QString& where : {dir.filePath(QStringLiteral("pic.png")), dir.filePath(QStringLiteral("sub/pic.png")),
                               QDir(top.path()).filePath(QStringLiteral("other/pic.png"))}) {
    ASSERT_TRUE(picture.save(where));
  }
  // The link leads to pic.png in its own folder, a picture that loads under its real name. What is
  // refused is the link, not its target.
  ASSERT_EQ(symlink("pic.png", QFile::encodeName(dir.filePath(QStringLiteral("link.png"))).constData()), 0);
  Write(dir.filePath(QStringLiteral("huge.bmp")), HugeBitmap());
  Write(dir.filePath(QStringLiteral("big.png")), QByteArray(2 * 1024 * 1024, 'x'));
  Write(dir.filePath(QStringLiteral("zelmora.hlp")), Page("x"));
  HelpWindow help;
  // Has to come before the loadResource calls, since the relative names below are meant relative
  // to the open page.
  ASSERT_TRUE(help.openContents(dir.filePath(QStringLiteral("zelmora.hlp"))));
  const QString other = QDir(top.path()).filePath(QStringLiteral("other/pic.png"));
  // pic.png loads both as a relative name and as a full file URL. The last entry has the same path
  // as that full URL and differs only in naming a host, which is enough to refuse it.
  const struct {
    QUrl name;
    bool loaded;
  } cases[] = {
      {QUrl(QStringLiteral("pic.png")), true},
      {QUrl::fromLocalFile(dir.filePath(QStringLiteral("pic.png"))), true},
      {QUrl(QStringLiteral("../other/pic.png")), false},
      {QUrl::fromLocalFile(other), false},
      {QUrl(QStringLiteral("sub/pic.png")), false},
      {QUrl(QStringLiteral("link.png")), false},
      {QUrl(QStringLiteral("huge.bmp")), false},
      {QUrl(QStringLiteral("big.png")), false},
      {QUrl(QStringLiteral("missing.png")), false},
      {QUrl(QStringLiteral("qrc:/icon.png")), false},
      {QUrl(QStringLiteral("http://example.invalid/pic.png")), false},
      {QUrl(QStringLiteral("file://elsewhere") + dir.filePath(QStringLiteral("pic.png"))), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toString().toStdString());
    const QVariant image = help.loadResource(QTextDocument::ImageResource, c.name);
    // Never an empty answer: for one, Qt would read the file by its name itself.
    ASSERT_EQ(image.userType(), QMetaType::QImage);
    EXPECT_EQ(qvariant_cast<QImage>(image).size(), c.loaded ? picture.size() : QSize(1, 1));
  }
  // pic.png has just loaded as an image. Asked for as a style sheet, the same file yields empty
  // text.
  EXPECT_EQ(help.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("pic.png"))).toString(), QString());
}

// Images are bounded per page: one per file whatever query names it, and at
// most so many files and so many pixels together.
TEST(HelpFile, APageHasOneImagePerFileWithinItsBudget) {
  QTemporaryDir top;
  const QDir dir(top.path());
  // Each square has 2048 x 2048 = 4,194,304 pixels. Two of them, 8,388,608 pixels, fit a page's
  // budget and a third does not.
  QImage square(2048, 2048, QImage::Format_RGB32);
  square.fill(Qt::blue);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(square.save(dir.filePath(QStringLiteral("big%1.png").arg(i))));
  QImage small(4, 4, QImage::Format_RGB32);
  small.fill(Qt::red);
  // 70 files, more than the 64 a page may have. At 16 pixels each they hardly touch the pixel
  // budget, so the second half tests the count alone.
  for (int i = 0; i < 70; ++i) ASSERT_TRUE(small.save(dir.filePath(QStringLiteral("small%1.png").arg(i))));
  Write(dir.filePath(QStringLiteral("zelmora.hlp")), Page("x"));
  Write(dir.filePath(QStringLiteral("other.hlp")), Page("y"));
  HelpWindow help;
  ASSERT_TRUE(help.openContents(dir.filePath(QStringLiteral("zelmora.hlp"))));
  const auto load = [&help](const QString& name) {
    return qvariant_cast<QImage>(help.loadResource(QTextDocument::ImageResource, QUrl(name)));
  };
  const QImage first = load(QStringLiteral("big0.png?1"));
  ASSERT_EQ(first.size(), square.size());
  for (const QString& name : {QStringLiteral("big0.png?2"), QStringLiteral("big0.png#top"), QStringLiteral("big0.png")}) {
    SCOPED_TRACE(name.toStdString());
    // Copies of a QImage share their cache key, while decoding the file again would give a new
    // one. Equal keys therefore show that all these names got the same image.
    EXPECT_EQ(load(name).cacheKey(), first.cacheKey()) << "decoded again";
  }
  EXPECT_EQ(load(QStringLiteral("big1.png")).size(), square.size());
  EXPECT_EQ(load(QStringLiteral("big2.png")).size(), QSize(1, 1)) << "beyond the page's pixels";
  // Even 16 more pixels are refused after the two squares.
  EXPECT_EQ(load(QStringLiteral("small0.png")).size(), QSize(1, 1)) << "beyond the page's pixels";
  // Another page starts afresh, and has at most 64 images.
  help.setSource(QUrl(QStringLiteral("other.hlp")));
  // Makes sure the page really changed. Otherwise the loads below would still be charged to the
  // first page.
  ASSERT_TRUE(help.toPlainText().contains(u'y'));
  // Refused on the first page, loaded on this one. It also takes the first of this page's 64
  // places.
  EXPECT_EQ(load(QStringLiteral("big2.png")).size(), square.size());
  int shown = 0;
  for (int i = 0; i < 70; ++i) shown += load(QStringLiteral("small%1.png").arg(i)).size() == small.size() ? 1 : 0;
  // 64 places less the one big2.png holds leave 63, so the last 7 of the 70 small images come back
  // as 1 x 1.
  EXPECT_EQ(shown, 63) << "beyond the page's number of images";
}

// Set by the parent test below, which also points the child at its own X server.
const char kBareX[] = "ZELMORA_BARE_X";

// The child: the game on an X server with no window manager. Nothing frames
// its windows there, so none waits for a frame: each is settled once shown,
// and the help window opens over the game window at once.
TEST(HelpWithoutWindowManagerChild, OpensAtOnce) {
  if (qEnvironmentVariableIsEmpty(kBareX)) GTEST_SKIP() << "runs only as the child of HelpFile tests";
  Session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.form(Window::StartForm)->window()));
  EXPECT_TRUE(PlaceSettled(s.form(Window::StartForm)->window())) << "the title window waits for a frame";
  ModalScript script;
  // Queued before the click, because the dialog opens during the click and the script has to
  // answer it for the click to return.
  script.expect(kInfo, [&s](QWidget*) { Click(s.control(Window::JyouhouForm, Control::Command1)); });
  Click(s.control(Window::StartForm, Control::Command1));
  ASSERT_TRUE(script.finished());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.form(Window::MainForm)->window()));
  EXPECT_TRUE(PlaceSettled(s.form(Window::MainForm)->window())) << "the game window waits for a frame";
  // Started only when the game window is up, so the time covers the help window alone.
  QElapsedTimer clock;
  clock.start();
  s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
  // Looked up right after trigger(), without waiting: the window must exist by the time the action
  // returns.
  HelpWindow* help = s.host.helpWindow();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  EXPECT_TRUE(PlaceSettled(*help));
  std::cout << "opened yes\nms " << clock.elapsed() << std::endl;
}

TEST(HelpFile, OpensAtOnceWithoutAWindowManager) {
  QProcess server;
  // exec replaces the shell with Xvfb, so terminate() reaches the server itself. With -displayfd 1
  // the server picks a free display and writes its number and a newline to standard output.
  server.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("exec Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24")});
  if (!server.waitForStarted()) GTEST_SKIP() << "no Xvfb to run on";
  QByteArray display;
  // The number may arrive in pieces, so output is gathered until the newline. The wait also ends
  // when the process exits. Without Xvfb the shell still starts, and the test then skips at once
  // instead of waiting 30 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    display += server.readAllStandardOutput();
    return display.contains('\n') || server.state() == QProcess::NotRunning;
  }, 30000));
  if (!display.contains('\n')) GTEST_SKIP() << "Xvfb did not start";
  // A shared_ptr runs its deleter even for a null pointer, so the server is stopped on every way
  // out, including a failed ASSERT. It is declared after `server` and is therefore destroyed
  // before it.
  const std::shared_ptr<void> stop(nullptr, [&server](void*) {
    server.terminate();
    server.waitForFinished();
  });
  // trimmed() removes the newline, so an output of "99\n" becomes DISPLAY=:99. Existing
  // ASAN_OPTIONS are kept and the new ones appended after a colon, where a later setting overrides
  // an earlier one.
  const ChildRun run = RunTestInChild(
      QStringLiteral("HelpWithoutWindowManagerChild.*"),
      {QString::fromLatin1(kBareX) + QStringLiteral("=1"), QStringLiteral("QT_QPA_PLATFORM=xcb"),
       QStringLiteral("DISPLAY=:") + QString::fromLatin1(display.trimmed()), QStringLiteral("WAYLAND_DISPLAY="),
       // A bare X server has no session around it either.
       QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"),
       // The X11 platform's libraries keep a little until exit; the slow
       // unwinder lets the suppressions name them.
       QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS") +
           QStringLiteral(":fast_unwind_on_malloc=0:hard_rss_limit_mb=2048")},
      {60, 2048}, 120000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Reported(run.output, "opened"), "yes");
  std::cout << "[ MEASURED ] the help window shown " << Reported(run.output, "ms").constData()
            << " ms after it was asked for\n";
}

// A help file that cannot be shown gets the message of a missing one.
TEST(HelpFile, ARefusedHelpFileIsReportedAsAMissingOne) {
  Session s;
  ASSERT_TRUE(s.start());
  ModalScript script;
  script.expect(kInfo, [&s](QWidget*) { Click(s.control(Window::JyouhouForm, Control::Command1)); });
  Click(s.control(Window::StartForm, Control::Command1));
  ASSERT_TRUE(script.finished());
  const QString help = QDir(s.folder()).filePath(QStringLiteral("zelmora.hlp"));
  // Written into the folder the session runs from, so the file is there when the message below
  // says it was not found.
  Write(help, Nested("<table><tr><td>", "</td></tr></table>", 10000));
  // The whole text is compared, path included. It is queued before the action is triggered,
  // because the box opens during trigger().
  script.message(QStringLiteral("Zelmora"), Str(u"ヘルプファイル「") + help + Str(u"」が見つかりません。"),
                 QStringLiteral("OK"));
  s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
  EXPECT_TRUE(script.finished());
  // A refusal must leave no empty help window behind.
  EXPECT_EQ(s.host.helpWindow(), nullptr);
}

}  // namespace
}  // namespace zelmora::forms::test
