// The windows under a real X11 window manager, which offscreen tests cannot
// show: where each window opens, the frame it asks for, titles that fit in
// their frame, the help window, and a second start of the program. The test script runs these on Xvfb with
// openbox; what the X server and window manager say is read with xcb.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <qpa/qplatformnativeinterface.h>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "DesktopTest.h"
#include "help/HelpWindow.h"
#include "desktop/Placement.h"
#include "TestSupport.h"
#include "XKeys.h"

namespace zelmora::forms::test {
namespace {

template <class T>
std::unique_ptr<T, decltype(&std::free)> TakeReply(T* reply) {
  return {reply, &std::free};
}

xcb_connection_t* X() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name) {
  const auto reply = TakeReply(xcb_intern_atom_reply(
      X(), xcb_intern_atom(X(), 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string AtomName(std::uint32_t atom) {
  const auto reply = TakeReply(xcb_get_atom_name_reply(X(), xcb_get_atom_name(X(), atom), nullptr));
  if (!reply) return {};
  return {xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get()))};
}

std::vector<std::uint32_t> Property(xcb_window_t window, const char* name, xcb_atom_t type) {
  const auto reply =
      TakeReply(xcb_get_property_reply(X(), xcb_get_property(X(), 0, window, Atom(name), type, 0, 1024), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::vector<std::string> AtomNames(xcb_window_t window, const char* name) {
  std::vector<std::string> names;
  for (std::uint32_t atom : Property(window, name, XCB_ATOM_ATOM)) names.push_back(AtomName(atom));
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

xcb_window_t Id(const QWidget& window) { return static_cast<xcb_window_t>(window.winId()); }

xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(X())).data->root; }

// The rectangle of the window manager's frame around `window` as the player
// sees it, in Qt's pixels: the window grown by the frame the window manager
// states. The window the frame is drawn in may be larger: mutter's holds
// borders to resize by that draw nothing, and those of mutter 48's frames
// client a shadow, deeper below than above. A window manager that states
// no frame (mutter 48 now and then, for a window framed all the same) is
// taken at the window it frames the window in, less the shadow that
// window's toolkit states.
QRect FrameOnScreen(const QWidget& window) {
  const std::vector<std::uint32_t> extents = Property(Id(window), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
  if (extents.size() == 4 && extents != std::vector<std::uint32_t>(4, 0)) {
    const auto place = TakeReply(xcb_translate_coordinates_reply(X(), xcb_translate_coordinates(X(), Id(window), Root(), 0, 0),
                                                           nullptr));
    const auto size = TakeReply(xcb_get_geometry_reply(X(), xcb_get_geometry(X(), Id(window)), nullptr));
    if (!place || !size) return {};
    const qreal ratio = window.devicePixelRatioF();
    const int left = place->dst_x - static_cast<int>(extents[0]);
    const int top = place->dst_y - static_cast<int>(extents[2]);
    return QRect(qRound(left / ratio), qRound(top / ratio),
                 qRound((size->width + extents[0] + extents[1]) / ratio),
                 qRound((size->height + extents[2] + extents[3]) / ratio));
  }
  xcb_window_t frame = Id(window);
  for (;;) {
    const auto tree = TakeReply(xcb_query_tree_reply(X(), xcb_query_tree(X(), frame), nullptr));
    if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
    frame = tree->parent;
  }
  const auto geometry = TakeReply(xcb_get_geometry_reply(X(), xcb_get_geometry(X(), frame), nullptr));
  if (!geometry) return {};
  const int border = geometry->border_width;
  // A frame drawn by a toolkit's window (mutter 48's frames client) says
  // how much of it is shadow: left, right, top, bottom.
  std::vector<std::uint32_t> shadow = Property(frame, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
  if (shadow.size() != 4 || frame == Id(window)) shadow.assign(4, 0);
  const qreal ratio = window.devicePixelRatioF();
  return QRect(qRound((geometry->x + static_cast<int>(shadow[0])) / ratio),
               qRound((geometry->y + static_cast<int>(shadow[2])) / ratio),
               qRound((geometry->width + 2 * border - static_cast<int>(shadow[0] + shadow[1])) / ratio),
               qRound((geometry->height + 2 * border - static_cast<int>(shadow[2] + shadow[3])) / ratio));
}

QPointF Centre(const QRect& r) { return {r.x() + r.width() / 2.0, r.y() + r.height() / 2.0}; }

bool Reparented(const QWidget& window) {
  const auto tree = TakeReply(xcb_query_tree_reply(X(), xcb_query_tree(X(), Id(window)), nullptr));
  return tree && tree->parent != tree->root;
}

// The window manager has taken the window on and framed it, and the frame
// has come to rest. (The frame's allowed actions alone come earlier: openbox
// sets them when asked for an estimate before the window is mapped; and
// gnome-shell states no frame extents for some windows it frames.) The bounds are generous: on a busy machine the window manager may
// take its time. First the game is done placing the window: one placed by a
// guess of its frame, where the window manager gives no estimate (mutter
// 48), is placed again once its frame is drawn.
bool Managed(const QWidget& window) {
  AwaitPlace(window);
  QRect last;
  return QTest::qWaitFor(
      [&window, &last] {
        if (Property(Id(window), "WM_STATE", Atom("WM_STATE")).empty() || !Reparented(window) ||
            Property(Id(window), "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM).empty()) {
          return false;
        }
        const QRect frame = FrameOnScreen(window);
        const bool still = !frame.isEmpty() && frame != window.geometry() && frame == last;
        last = frame;
        return still;
      },
      20000);
}

// A picture of part of the screen through the program the test script names
// in ZELMORA_SCREENSHOT, for a compositor whose X server holds no picture of
// the frames it draws. The tests take hundreds of pictures, so the program
// is started once and kept: it reads lines "X Y WIDTH HEIGHT FILE", in the
// screen's pixels, and answers each with a line "ok" once FILE holds a PNG
// of that part of the screen.
QImage PhotographedArea(const QRect& pixels) {
  static QPointer<QProcess> tool;
  static QTemporaryDir scratch;
  if (!tool || tool->state() != QProcess::Running) {
    delete tool;
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("ZELMORA_SCREENSHOT"));
    if (command.isEmpty() || !scratch.isValid()) return {};
    tool = new QProcess(qApp);
    tool->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // It ends when its input does, as the application goes.
    QObject::connect(qApp, &QObject::destroyed, tool, [process = tool.data()] {
      process->closeWriteChannel();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished(1000);
    });
    const QString program = command.takeFirst();
    tool->start(program, command);
    if (!tool->waitForStarted()) {
      ADD_FAILURE() << "ZELMORA_SCREENSHOT does not start: " << tool->errorString().toStdString();
      return {};
    }
  }
  const QString png = scratch.filePath(QStringLiteral("area.png"));
  QFile::remove(png);
  tool->write(QStringLiteral("%1 %2 %3 %4 %5\n")
                  .arg(pixels.x())
                  .arg(pixels.y())
                  .arg(pixels.width())
                  .arg(pixels.height())
                  .arg(png)
                  .toUtf8());
  while (!tool->canReadLine()) {
    if (!tool->waitForReadyRead(30000)) {
      ADD_FAILURE() << "ZELMORA_SCREENSHOT gave no answer: " << tool->errorString().toStdString();
      return {};
    }
  }
  const QByteArray answer = tool->readLine().trimmed();
  if (answer != "ok") {
    ADD_FAILURE() << "ZELMORA_SCREENSHOT took no picture: " << answer.toStdString();
    return {};
  }
  return QImage(png);
}

// A picture of part of the screen, as the player sees it.
QImage ScreenArea(const QWidget& window, const QRect& area) {
  if (qEnvironmentVariableIsEmpty("ZELMORA_SCREENSHOT")) {
    return window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  }
  const qreal ratio = window.devicePixelRatioF();
  return PhotographedArea(QRect(area.topLeft() * ratio, area.size() * ratio)).scaled(area.size());
}

// True when the frames the window manager draws can be photographed here.
bool FramesCanBePhotographed() {
  return !qEnvironmentVariableIsEmpty("ZELMORA_SCREENSHOT") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The columns of the title bar that hold ink: along each row of the bar,
// the pixels far from the row's usual colour. The frame's icon and buttons
// are ink too; TitleColumns takes them away.
std::vector<bool> BarInk(const QWidget& window) {
  const QRect frame = FrameOnScreen(window);
  const QRect client = QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
  std::vector<bool> ink(static_cast<std::size_t>(std::max(frame.width(), 0)), false);
  if (client.top() - frame.top() < 6) return ink;
  const QImage bar = ScreenArea(window, QRect(frame.x(), frame.y(), frame.width(), client.top() - frame.top()))
                         .convertToFormat(QImage::Format_RGB32);
  if (bar.isNull()) return ink;
  for (int y = 2; y < bar.height() - 2; ++y) {
    std::vector<int> levels;
    for (int x = 2; x < bar.width() - 2; ++x) levels.push_back(qGray(bar.pixel(x, y)));
    if (levels.empty()) break;
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    const int usual = levels[levels.size() / 2];
    for (int x = 2; x < bar.width() - 2; ++x) {
      if (std::abs(qGray(bar.pixel(x, y)) - usual) > 60) ink[static_cast<std::size_t>(x)] = true;
    }
  }
  return ink;
}

// The bar as the window manager has finished drawing it, once it differs
// from `before` (when given): it redraws a frame a moment after a change.
// A bar holds the frame's buttons at least, so a bar with no ink is one not
// drawn yet: a compositor may show a window a while after it is framed.
std::vector<bool> SettledInk(const QWidget& window, const std::vector<bool>* before = nullptr) {
  constexpr int kSettledLooks = 3;  // the same picture this many times in a row
  std::vector<bool> ink = BarInk(window);
  int same = 0;
  (void)QTest::qWaitFor(
      [&] {
        std::vector<bool> now = BarInk(window);
        same = now == ink ? same + 1 : 0;
        ink = std::move(now);
        const bool drawn = std::find(ink.begin(), ink.end(), true) != ink.end();
        return drawn && same >= kSettledLooks && (!before || ink != *before);
      },
      3000);
  return ink;
}

// The columns that hold the title's letters: the bar with the title, less
// the bar of the same window with a title of one zero-width space, which
// draws nothing (Qt shows the program's name in place of an empty title),
// so that bar holds the frame's icon and buttons alone. Any window
// manager's layout of its bar is taken away so, wherever it puts the title
// and the buttons.
int TitleColumns(QWidget& window) {
  const QString title = window.windowTitle();
  const std::vector<bool> titled = SettledInk(window);
  window.setWindowTitle(QString(QChar(0x200B)));
  const std::vector<bool> without = SettledInk(window, &titled);
  window.setWindowTitle(title);
  const std::vector<bool> with = SettledInk(window, &without);
  int columns = 0;
  for (std::size_t x = 0; x < with.size() && x < without.size(); ++x) columns += with[x] && !without[x] ? 1 : 0;
  return columns;
}

// What the window manager shows as the title: a window manager that names
// windows of the same title apart adds to it ("Zelmora <2>").
QString VisibleTitle(const QWidget& window) {
  const auto reply = TakeReply(xcb_get_property_reply(
      X(), xcb_get_property(X(), 0, Id(window), Atom("_NET_WM_VISIBLE_NAME"), Atom("UTF8_STRING"), 0, 1024), nullptr));
  if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0) {
    QString shown = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                      xcb_get_property_value_length(reply.get()));
    // Marks of direction that keep the number on the title's side draw nothing.
    while (shown.endsWith(QChar(0x200E)) || shown.endsWith(QChar(0x200F))) shown.chop(1);
    return shown;
  }
  return window.windowTitle();
}

// Every title the game shows, measured as the window manager draws it when
// there is room to spare, by what it shows: a window manager that numbers
// windows of the same title apart shows the second as "Zelmora <2>", so each
// is measured alone and beside a namesake. The game must not run yet: while
// a modal window is open no other window can be made active, and a game
// window would number the titles it shares.
std::map<QString, int>& WholeTitles() {
  static std::map<QString, int> known;
  return known;
}

bool MeasureTitle(const QString& title) {
  std::vector<std::unique_ptr<QDialog>> namesakes;
  for (int copy = 0; copy < 2; ++copy) {
    auto& wide = namesakes.emplace_back(std::make_unique<QDialog>());
    wide->setWindowTitle(title);
    wide->setFixedSize(520, 60);
    wide->show();
    wide->activateWindow();
    // A window manager may keep a window opened with no input behind it
    // from taking the focus; its title is measured all the same.
    (void)QTest::qWaitForWindowActive(wide.get(), 2000);
    if (!Managed(*wide)) return false;
    const int columns = TitleColumns(*wide);
    if (columns <= 0) return false;
    WholeTitles()[VisibleTitle(*wide)] = columns;
  }
  return true;
}

int WholeTitleColumns(const QString& shown) {
  const auto found = WholeTitles().find(shown);
  return found == WholeTitles().end() ? -1 : found->second;
}

void ExpectWholeTitle(QWidget& window, const std::string& where) {
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << where;
  const QString shown = VisibleTitle(window);
  const int whole = WholeTitleColumns(shown);
  ASSERT_GT(whole, 0) << where << ": \"" << shown.toStdString() << "\" was not measured";
  const int columns = TitleColumns(window);
  // Letters drawn at another fraction of a pixel may differ by a few
  // columns; a title cut short to "Z…a" loses half of them.
  EXPECT_GE(columns * 5, whole * 4) << where << ": the title \"" << shown.toStdString() << "\" is cut in the frame ("
                                    << columns << " of " << whole << " columns)";
}

// What the layout gives each window's frame.
struct FrameFacts {
  bool minimizeButton;
  bool inTaskBar;
  const char* type;
};

FrameFacts Expected(const Stop& stop) {
  if (!stop.form) return {false, false, "_NET_WM_WINDOW_TYPE_DIALOG"};  // a message box
  switch (*stop.form) {
    case Window::StartForm:
    case Window::MainForm:
      return {true, true, "_NET_WM_WINDOW_TYPE_NORMAL"};
    case Window::JyouhouForm:
    case Window::SelectForm:
      return {false, true, "_NET_WM_WINDOW_TYPE_DIALOG"};
    default:
      return {false, false, "_NET_WM_WINDOW_TYPE_DIALOG"};
  }
}

// Bits of the Motif hints (functions, then decorations).
constexpr std::uint32_t kFunctionResize = 1u << 1, kFunctionMinimize = 1u << 3, kFunctionMaximize = 1u << 4,
                        kFunctionClose = 1u << 5;
constexpr std::uint32_t kDecorResize = 1u << 2, kDecorMinimize = 1u << 5, kDecorMaximize = 1u << 6;

void ExpectFrame(const Stop& stop) {
  const std::string where = stop.name;
  const FrameFacts facts = Expected(stop);
  const xcb_window_t window = Id(*stop.window);

  const std::vector<std::uint32_t> motif = Property(window, "_MOTIF_WM_HINTS", Atom("_MOTIF_WM_HINTS"));
  ASSERT_GE(motif.size(), 3u) << where;
  EXPECT_TRUE(motif[0] & 1u) << where << ": the functions must be given";
  EXPECT_TRUE(motif[1] & kFunctionClose) << where;
  EXPECT_EQ(bool(motif[1] & kFunctionMinimize), facts.minimizeButton) << where;
  EXPECT_FALSE(motif[1] & (kFunctionMaximize | kFunctionResize)) << where;
  EXPECT_EQ(bool(motif[2] & kDecorMinimize), facts.minimizeButton) << where;
  EXPECT_FALSE(motif[2] & (kDecorMaximize | kDecorResize)) << where;

  // Fixed size: the smallest size is the largest.
  const std::vector<std::uint32_t> size = Property(window, "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
  ASSERT_GE(size.size(), 9u) << where;
  EXPECT_EQ(size[0] & 48u, 48u) << where;
  EXPECT_EQ(size[5], size[7]) << where;
  EXPECT_EQ(size[6], size[8]) << where;

  const std::vector<std::string> types = AtomNames(window, "_NET_WM_WINDOW_TYPE");
  ASSERT_FALSE(types.empty()) << where;
  EXPECT_EQ(types.front(), facts.type) << where;
  // A window kept out of the task bar says so itself. A dialog that may be
  // in it is left to the window manager: xfwm4 keeps every dialog of a
  // window out of its task bar. GNOME has no task bar, and mutter keeps the
  // state as it sees fit: the harness says where there is none.
  const bool skipsTaskBar = Has(AtomNames(window, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR");
  const bool taskBar = qEnvironmentVariable("ZELMORA_DESKTOP_TASK_BAR") != QStringLiteral("no");
  if (taskBar && (!facts.inTaskBar || !stop.owner)) {
    EXPECT_EQ(skipsTaskBar, !facts.inTaskBar) << where;
  }
  if (stop.owner) {
    const std::vector<std::uint32_t> owner = Property(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    ASSERT_EQ(owner.size(), 1u) << where;
    EXPECT_EQ(owner[0], Id(*stop.owner)) << where << " belongs to the game window";
  }

  // What the window manager makes of it. Openbox keeps a minimize button on
  // every dialog whatever the hints say, so only the game's own two windows
  // are held to having one.
  const std::vector<std::string> actions = AtomNames(window, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ") || Has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT")) << where;
  EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_RESIZE")) << where;
  if (facts.minimizeButton) {
    EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_MINIMIZE")) << where;
  }
}

void ExpectCentred(const Stop& stop) {
  const QRect frame = FrameOnScreen(*stop.window);
  const QRect over = stop.owner ? FrameOnScreen(*stop.owner) : stop.window->screen()->availableGeometry();
  const QPointF offset = Centre(frame) - Centre(over);
  // Written with a stream: gcc 12 at -O3 warns falsely of overlapping
  // copies in a chain of string additions.
  const auto where = [&] {
    std::ostringstream said;
    const auto text = [&said](const QRect& r) { said << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y(); };
    said << " (its frame ";
    text(frame);
    said << " at the window ";
    text(stop.window->geometry());
    said << ", over ";
    text(over);
    said << "; the frame stated: ";
    const std::vector<std::uint32_t> stated = Property(Id(*stop.window), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (stated.empty()) said << "none";
    for (std::size_t i = 0; i < stated.size(); ++i) said << (i ? "," : "") << stated[i];
    said << ')';
    return said.str();
  };
  EXPECT_LE(std::abs(offset.x()), 1.0) << stop.name << " opens " << offset.x() << " px off centre across" << where();
  EXPECT_LE(std::abs(offset.y()), 1.0) << stop.name << " opens " << offset.y() << " px off centre down" << where();
}

class UnderAWindowManager : public WindowsTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "not on X11";
    ASSERT_FALSE(Property(Root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty()) << "no window manager runs";
    // Only the tests of titles need them measured, once in a process.
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    if (test.find("Title") != std::string::npos && !FramesCanBePhotographed()) {
      GTEST_SKIP() << "the frames of this desktop cannot be photographed: it runs on a Wayland compositor, and "
                      "ZELMORA_SCREENSHOT names no program that photographs its screen";
    }
    for (const char16_t* title : {u"Zelmora", u"ステージ情報", u"オプション設定", u"パスワード入力", u"ステージセレクト",
                                  u"バージョン情報", u"パスワード", u"IQ診断結果", u"残念････", u"パーフェクト！！",
                                  u"Zelmora ヘルプ"}) {
      if (test.find("Title") == std::string::npos || WholeTitleColumns(Str(title)) > 0) continue;
      ASSERT_TRUE(MeasureTitle(Str(title))) << "the title \"" << Str(title).toStdString() << "\" could not be measured";
    }
    WindowsTest::SetUp();
  }
};

TEST_F(UnderAWindowManager, EveryWindowOpensCentredWithTheFrameOfItsLayoutAndItsWholeTitle) {
  int stops = 0;
  const bool toured = Tour(s, script, [&](const Stop& stop) {
    ++stops;
    ASSERT_TRUE(Managed(*stop.window)) << stop.name;
    ExpectCentred(stop);
    ExpectFrame(stop);
    ExpectWholeTitle(*stop.window, stop.name);
  });
  EXPECT_TRUE(toured);
  EXPECT_EQ(stops, 11);
}

TEST_F(UnderAWindowManager, MessageBoxesShowTheirWholeTitleCentredOnTheirWindow) {
  QWidget* start = &s.form(Window::StartForm)->window();
  for (const GameMessage& m : kGameMessages) {
    const std::string where = Str(m.text).toStdString();
    script.expect(Str(m.title), [&](QWidget* box) {
      // The box is answered whatever the checks find, so the test goes on.
      const auto answer = qScopeGuard([&] { ClickButton(box, m.buttons == MsgButtons::YesNo ? kNo : QStringLiteral("OK")); });
      ASSERT_TRUE(Managed(*box)) << where;
      const Stop stop{box, std::nullopt, start, where.c_str()};
      ExpectCentred(stop);
      ExpectFrame(stop);
      ExpectWholeTitle(*box, where);
    });
    s.host.messageBox(m.text, m.title, m.buttons);
    EXPECT_TRUE(script.finished()) << where;
  }
}

TEST_F(UnderAWindowManager, TheFirstStageInformationOfARunOpensWhereTheLaterOnesDo) {
  for (Control mode : {Control::Command1, Control::Command2}) {
    QRect first;
    QRect later;
    const auto record = [this](QRect& place) {
      return [this, &place](QWidget* dialog) {
        if (Managed(*dialog)) place = FrameOnScreen(*dialog);
        Click(s.control(Window::JyouhouForm, Control::Command1));
      };
    };
    script.expect(kInfo, record(first));
    Click(s.control(Window::StartForm, mode));
    ASSERT_TRUE(script.finished());
    ASSERT_TRUE(Managed(s.form(Window::MainForm)->window()));
    script.expect(kInfo, record(later));
    s.get<QAction>(Window::MainForm, Control::mnuStage)->trigger();
    ASSERT_TRUE(script.finished());
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, later) << (mode == Control::Command1 ? "game mode" : "IQ diagnosis");
    const QPointF offset = Centre(first) - Centre(FrameOnScreen(s.form(Window::MainForm)->window()));
    EXPECT_LE(offset.manhattanLength(), 1.5) << "the stage information is centred on the game window";

    script.message(QStringLiteral("Zelmora"), QString::fromUtf16(u"本当にギブアップしますか？"), kYes);
    if (mode == Control::Command2) {
      script.message(QStringLiteral("Zelmora"), QString::fromUtf16(u"ＩＱ診断結果発表！！"), QStringLiteral("OK"));
    }
    Click(s.control(Window::MainForm, Control::Command2));
    ASSERT_TRUE(script.finished());
  }
}

TEST_F(UnderAWindowManager, TheHelpWindowOpensCentredOnTheGameWindowWithItsWholeTitle) {
  startRun(Control::Command1);
  s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
  HelpWindow* help = s.host.helpWindow();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  ASSERT_TRUE(Managed(*help));
  ExpectCentred({help, std::nullopt, &s.form(Window::MainForm)->window(), "help"});
  EXPECT_TRUE(help->screen()->availableGeometry().contains(FrameOnScreen(*help)));
  ExpectWholeTitle(*help, "help");
}

// The top-level windows the window manager manages for process `pid`.
std::vector<xcb_window_t> WindowsOf(qint64 pid) {
  std::vector<xcb_window_t> found;
  for (std::uint32_t window : Property(Root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
    const std::vector<std::uint32_t> owner = Property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    if (!owner.empty() && owner[0] == pid) found.push_back(window);
  }
  return found;
}

xcb_window_t ActiveWindow() {
  const std::vector<std::uint32_t> active = Property(Root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active[0];
}

// A key, or a chord, pressed on the player's keyboard.
void PressKeys(const std::vector<xcb_keysym_t>& chord) { EXPECT_TRUE(test::PressKeys(X(), chord)); }

constexpr xcb_keysym_t kF1 = 0xFFBE, kF2 = 0xFFBF, kF4 = 0xFFC1, kReturn = 0xFF0D, kEscape = 0xFF1B,
                       kAlt = 0xFFE9, kLetterA = 'a', kLetterH = 'h', kLetterZ = 'z';

// The window manager and Qt agree that `window` is active, and the keyboard
// focus is on one of its controls.
bool FocusedOn(QWidget& window) {
  return QTest::qWaitFor(
      [&window] {
        QWidget* focus = QApplication::focusWidget();
        return ActiveWindow() == Id(window) && window.isActiveWindow() && focus && focus->window() == &window;
      },
      10000);
}

TEST_F(UnderAWindowManager, TheGameWindowHasTheFocusBackAfterEveryModalWindowCloses) {
  startRun(Control::Command1);
  QWidget& main = s.form(Window::MainForm)->window();
  ASSERT_TRUE(Managed(main));
  main.activateWindow();
  ASSERT_TRUE(FocusedOn(main));
  const QString passwd = QString::fromUtf16(u"パスワード入力");
  // Every key goes through the X server, once the window that should take it
  // has the focus, as a player waits to see it: a window that lost the focus
  // would not see the key. A window left open is closed after a while, so
  // that the test fails instead of waiting for ever.
  const auto keys = [](std::vector<std::vector<xcb_keysym_t>> presses) {
    return [presses](QWidget* modal) {
      EXPECT_TRUE(FocusedOn(*modal)) << "\"" << modal->windowTitle().toStdString() << "\" opens without the focus";
      QTimer::singleShot(15000, modal, [modal] {
        ADD_FAILURE() << "\"" << modal->windowTitle().toStdString() << "\" did not take its keys";
        modal->close();
      });
      for (const std::vector<xcb_keysym_t>& chord : presses) PressKeys(chord);
    };
  };
  struct Modal {
    const char* name;
    std::vector<std::pair<QString, ModalScript::Action>> steps;
    std::vector<xcb_keysym_t> opener;
  };
  const Modal modals[] = {
      // The message box and the password dialog close together.
      {"a wrong password",
       {{passwd, keys({{kLetterZ}, {kLetterZ}, {kReturn}})}, {QString::fromUtf16(u"パスワード"), keys({{kReturn}})}},
       {kF1}},
      {"the stage information", {{kInfo, keys({{kEscape}})}}, {kF2}},
      {"the options", {{QString::fromUtf16(u"オプション設定"), keys({{kEscape}})}}, {kF4}},
      {"the version box", {{QString::fromUtf16(u"バージョン情報"), keys({{kReturn}})}}, {kAlt, kLetterH}},
  };
  for (int round = 1; round <= 20; ++round) {
    for (const Modal& modal : modals) {
      for (const auto& [title, action] : modal.steps) script.expect(title, action);
      PressKeys(modal.opener);
      // The help menu opens on Alt+H; its item is chosen with A.
      if (modal.opener.size() == 2) {
        ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; })) << "no help menu";
        PressKeys({kLetterA});
      }
      ASSERT_TRUE(WaitFor([this] { return script.finished(); }, 10000)) << modal.name << ", round " << round;
      ASSERT_TRUE(FocusedOn(main)) << "the focus is lost after " << modal.name << ", round " << round;
    }
  }
}

TEST_F(UnderAWindowManager, ASecondStartBringsTheRunningGameForwardAndEndsSilently) {
  // The real program, twice, with a runtime folder of their own.
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess running;
  running.setProcessEnvironment(environment);
  running.start(QStringLiteral(ZELMORA_PROGRAM), {});
  ASSERT_TRUE(running.waitForStarted());
  std::vector<xcb_window_t> windows;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (windows = WindowsOf(running.processId())).size() == 1; }, 20000));
  const xcb_window_t title = windows.front();
  // The running game answers once its event loop runs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(runtime.filePath(QStringLiteral("zelmora.forward"))); }));

  // The player works in another window meanwhile.
  QWidget elsewhere;
  elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
  elsewhere.resize(400, 300);
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == Id(elsewhere); }));

  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(QStringLiteral(ZELMORA_PROGRAM), {});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(second.readAllStandardOutput().isEmpty());

  EXPECT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == title; })) << "the running game has the focus";
  const std::vector<std::uint32_t> stacking = Property(Root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
  ASSERT_FALSE(stacking.empty());
  EXPECT_EQ(stacking.back(), title) << "and lies on top";
  EXPECT_EQ(WindowsOf(running.processId()), windows) << "and nothing else changed";
  EXPECT_EQ(running.state(), QProcess::Running);
  running.terminate();
  EXPECT_TRUE(running.waitForFinished());
}

// On X11 the game maps no Wayland library, nor what one brings, from its
// start to its shown window: neither where no compositor is named nor where
// one is named and the player chose X11, as the game asks a compositor only
// when it might run on Wayland.
TEST_F(UnderAWindowManager, TheGameMapsNoWaylandLibrary) {
  struct Start {
    const char* name;
    const char* waylandDisplay;  // WAYLAND_DISPLAY, or nothing
    const char* platform;        // QT_QPA_PLATFORM, or nothing
  };
  const Start starts[] = {
      {"an X11 session", nullptr, nullptr},
      {"X11 named beside a compositor", "wayland-zelmora-absent", "xcb"},
  };
  for (const Start& start : starts) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (start.waylandDisplay) environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(start.waylandDisplay));
    if (start.platform) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(start.platform));
    QProcess game;
    game.setProcessEnvironment(environment);
    game.start(QStringLiteral(ZELMORA_PROGRAM), {});
    ASSERT_TRUE(game.waitForStarted());
    const bool shown = QTest::qWaitFor([&] { return WindowsOf(game.processId()).size() == 1; }, 20000);
    const QList<QByteArray> mapped = MappedFiles(game.processId());
    game.terminate();
    EXPECT_TRUE(game.waitForFinished());
    ASSERT_TRUE(shown) << "the game showed no window in " << start.name;
    EXPECT_TRUE(std::any_of(mapped.begin(), mapped.end(), [](const QByteArray& file) { return file.contains("libqxcb"); }))
        << "not on X11 in " << start.name;
    QList<QByteArray> wayland;
    for (const QByteArray& file : mapped) {
      if ((file.contains("libwayland-") || file.contains("libffi")) && !wayland.contains(file)) wayland.push_back(file);
    }
    EXPECT_TRUE(wayland.isEmpty()) << "in " << start.name << " the game maps " << wayland.join(", ").toStdString();
  }
}

}  // namespace
}  // namespace zelmora::forms::test
