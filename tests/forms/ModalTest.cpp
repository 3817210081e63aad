// A modal dialog is never lost on a real desktop: minimised where the desktop
// lets it be (kwin), or left behind by a click on the game window or the
// desktop giving that window the focus, it comes back in front and active,
// and Escape still closes it. The same steps run under each X11 window
// manager and on each Wayland compositor with a keyboard a test can type on.
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "CompositorKeyboard.h"
#include "DesktopTest.h"
#include "TestSupport.h"
#include "XKeys.h"

namespace zelmora::forms::test {
namespace {

// What the test does to the desktop as a player, or the desktop itself, would.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Asks the desktop to minimise `window`, as its frame's button does.
  virtual void minimise(QWidget& window) = 0;
  // Clicks `window` where `away` does not cover it; false where the test
  // cannot click (a Wayland compositor places windows where the program
  // cannot see).
  virtual bool click(QWidget& window, const QWidget& away) = 0;
  // A key on the desktop's keyboard, by its X key symbol.
  virtual void press(const Key& key) = 0;
  // Returns once the desktop has done all the test asked of it so far, as
  // far as it answers at all.
  virtual void settle(QWidget& window) = 0;
};

template <class T>
std::unique_ptr<T, decltype(&std::free)> TakeReply(T* reply) {
  return {reply, &std::free};
}

class X11Desktop : public Desktop {
 public:
  X11Desktop() : x_(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()) {}

  void minimise(QWidget& window) override {
    // ICCCM's request to iconify, which task bars and xdotool send.
    xcb_client_message_event_t iconify{};
    iconify.response_type = XCB_CLIENT_MESSAGE;
    iconify.format = 32;
    iconify.window = Id(window);
    iconify.type = Atom("WM_CHANGE_STATE");
    iconify.data.data32[0] = 3;  // IconicState
    xcb_send_event(x_, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&iconify));
    xcb_flush(x_);
  }

  // Where the X server has the window, in Qt's pixels: Qt hears of a move
  // the window manager made a moment late, and a click at the old place
  // may land on the desktop behind.
  QRect OnScreen(const QWidget& window) const {
    const auto place =
        TakeReply(xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, Id(window), Root(), 0, 0), nullptr));
    const qreal ratio = window.devicePixelRatioF();
    if (!place) return QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
    return QRect(QPoint(qRound(place->dst_x / ratio), qRound(place->dst_y / ratio)), window.size());
  }

  bool click(QWidget& window, const QWidget& away) override {
    // The dialog with room for any frame around it.
    const QRect covered = OnScreen(away).adjusted(-16, -48, 16, 16);
    const QRect inside = OnScreen(window);
    QPoint spot;
    for (const QPoint corner : {inside.topLeft() + QPoint(6, 30), inside.bottomLeft() + QPoint(6, -6),
                                inside.topRight() + QPoint(-6, 30), inside.bottomRight() + QPoint(-6, -6)}) {
      if (!covered.contains(corner)) spot = corner;
    }
    EXPECT_FALSE(spot.isNull()) << "the dialog covers the whole game window";
    const qreal ratio = window.devicePixelRatioF();
    xcb_test_fake_input(x_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root(), static_cast<std::int16_t>(spot.x() * ratio),
                        static_cast<std::int16_t>(spot.y() * ratio), 0);
    xcb_test_fake_input(x_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(x_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(x_);
    return true;
  }

  void press(const Key& key) override { EXPECT_TRUE(PressKeys(x_, {key.symbol})); }

  // A window manager handles its requests in turn: once it has answered one
  // more, adding a state to `window` and taking it away again, it has done
  // with the earlier ones.
  void settle(QWidget& window) override {
    const xcb_atom_t pager = Atom("_NET_WM_STATE_SKIP_PAGER");
    for (const std::uint32_t action : {1u, 0u}) {
      xcb_client_message_event_t state{};
      state.response_type = XCB_CLIENT_MESSAGE;
      state.format = 32;
      state.window = Id(window);
      state.type = Atom("_NET_WM_STATE");
      state.data.data32[0] = action;  // add, remove
      state.data.data32[1] = pager;
      state.data.data32[3] = 1;
      xcb_send_event(x_, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                     reinterpret_cast<const char*>(&state));
      xcb_flush(x_);
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            const std::vector<std::uint32_t> states = Property(Id(window), "_NET_WM_STATE", XCB_ATOM_ATOM);
            return (std::find(states.begin(), states.end(), pager) != states.end()) == (action == 1);
          },
          10000))
          << "the window manager does not answer";
    }
  }

 private:
  static xcb_window_t Id(const QWidget& window) { return static_cast<xcb_window_t>(window.winId()); }
  xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root; }
  xcb_atom_t Atom(const char* name) const {
    const auto reply = TakeReply(xcb_intern_atom_reply(
        x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  std::vector<std::uint32_t> Property(xcb_window_t window, const char* name, xcb_atom_t type) const {
    const auto reply =
        TakeReply(xcb_get_property_reply(x_, xcb_get_property(x_, 0, window, Atom(name), type, 0, 64), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
  }

  xcb_connection_t* x_;
};

class WaylandDesktop : public Desktop {
 public:
  explicit WaylandDesktop(std::unique_ptr<CompositorKeyboard> keyboard) : keyboard_(std::move(keyboard)) {}

  // xdg_toplevel.set_minimized: the compositor minimises the window as its
  // frame's button does, and tells the program nothing.
  void minimise(QWidget& window) override { window.showMinimized(); }
  bool click(QWidget&, const QWidget&) override { return false; }
  void press(const Key& key) override { keyboard_->press({key}); }

  // The compositor answers the requests of one connection in turn: once it
  // has answered a sync on Qt's own, it has done with what Qt asked before.
  // The sync goes through a queue of the test's own, which Qt never reads.
  void settle(QWidget&) override {
    auto* display = static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
    ASSERT_NE(display, nullptr);
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    bool done = false;
    static constexpr wl_callback_listener kDone{[](void* data, wl_callback*, std::uint32_t) {
      *static_cast<bool*>(data) = true;
    }};
    wl_callback* sync = wl_display_sync(wrapper);
    wl_callback_add_listener(sync, &kDone, &done);
    while (!done && wl_display_dispatch_queue(display, queue) >= 0) {
    }
    EXPECT_TRUE(done) << "the compositor hung up";
    wl_callback_destroy(sync);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
  }

 private:
  std::unique_ptr<CompositorKeyboard> keyboard_;
};

// What happened to a window on the way, for the report of each desktop, and
// whether the desktop's keys reach it: Shift, which does nothing anywhere.
// Qt hands no key to a window a modal one blocks, so keys land in the game
// only where the desktop sends them to the modal window.
class Watch : public QObject {
 public:
  explicit Watch(QWidget& window) : window_(window) {
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
      if (focused != window_.windowHandle()) lostFocus = true;
    });
    qApp->installEventFilter(this);
  }
  bool lostFocus = false;
  bool minimised = false;

  // Pressed again every half second until it lands, as a new virtual
  // keyboard loses its first keys while its key map reaches the program.
  bool keysReach(Desktop& desktop) {
    shift_ = false;
    QElapsedTimer pressed;
    return QTest::qWaitFor(
        [&] {
          if (shift_) return true;
          if (!pressed.isValid() || pressed.hasExpired(500)) {
            desktop.press(kShift);
            pressed.start();
          }
          return false;
        },
        10000);
  }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == &window_ && event->type() == QEvent::WindowStateChange && window_.isMinimized()) minimised = true;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift &&
        target->isWidgetType() && static_cast<QWidget*>(target)->window() == &window_) {
      shift_ = true;
    }
    return false;
  }

 private:
  QWidget& window_;
  bool shift_ = false;
};

// Opens the stage information over the game window and, with it on the
// screen, does each of the ways a dialog gets lost and checks it is back in
// front and active after each; then Escape must close it.
void NeverLost(Session& s, ModalScript& script, Desktop& desktop) {
  QWidget& main = s.form(Window::MainForm)->window();
  main.activateWindow();
  ASSERT_TRUE(Watch(main).keysReach(desktop)) << "the desktop's keys never reach the game window";
  const char* name = std::getenv("ZELMORA_DESKTOP");
  const std::string where = name ? name : "this desktop";
  bool closed = false;
  script.expect(kInfo, [&](QWidget* dialog) {
    QTimer::singleShot(60000, dialog, [dialog] {
      ADD_FAILURE() << "the dialog stayed open";
      dialog->close();
    });
    EXPECT_TRUE(Watch(*dialog).keysReach(desktop)) << "the dialog opens without the keyboard on " << where;
    struct Way {
      const char* name;
      std::function<bool()> lose;  // false: not on this desktop
    };
    const Way ways[] = {
        {"minimised",
         [&] {
           desktop.minimise(*dialog);
           return true;
         }},
        {"its owner activated",
         [&] {
           main.activateWindow();
           return true;
         }},
        {"its owner clicked", [&] { return desktop.click(main, *dialog); }},
        {"minimised, then its owner clicked",
         [&] {
           desktop.minimise(*dialog);
           return desktop.click(main, *dialog);
         }},
        {"minimised, then its owner activated",
         [&] {
           desktop.minimise(*dialog);
           main.activateWindow();
           return true;
         }},
    };
    for (const Way& way : ways) {
      Watch watch(*dialog);
      if (!way.lose()) continue;
      desktop.settle(main);
      const bool back = watch.keysReach(desktop);
      EXPECT_TRUE(back) << "the dialog is lost after it was " << way.name << " on " << where;
      EXPECT_FALSE(dialog->isMinimized()) << "after it was " << way.name << " on " << where;
      std::cout << where << ": the dialog " << way.name << ": " << (watch.minimised ? "minimised, " : "")
                << (watch.lostFocus ? "lost the focus, " : "") << (back ? "back in front" : "lost") << std::endl;
    }
    // Pressed again every half second, as a new virtual keyboard loses its
    // first keys while its key map reaches the program.
    QElapsedTimer pressed;
    closed = QTest::qWaitFor(
        [&] {
          if (!s.host.isOpen(Window::JyouhouForm)) return true;
          if (!pressed.isValid() || pressed.hasExpired(500)) {
            desktop.press(kEscape);
            pressed.start();
          }
          return false;
        },
        10000);
    EXPECT_TRUE(closed) << "Escape does not close the dialog on " << where;
    if (!closed) dialog->close();
  });
  desktop.press(kF2);
  ASSERT_TRUE(WaitFor([&] { return script.finished(); }, 120000));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Watch(main).keysReach(desktop)) << "the game window has not the keyboard back on " << where;
}

class ModalUnderAWindowManager : public WindowsTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "not on X11";
    WindowsTest::SetUp();
  }
};

TEST_F(ModalUnderAWindowManager, ADialogMinimisedOrLeftBehindComesBackActiveAndClosesOnEscape) {
  startRun(Control::Command1);
  X11Desktop desktop;
  NeverLost(s, script, desktop);
}

class ModalOnWayland : public WindowsTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) GTEST_SKIP() << "not on Wayland";
    WindowsTest::SetUp();
  }
};

TEST_F(ModalOnWayland, ADialogMinimisedOrLeftBehindComesBackActiveAndClosesOnEscape) {
  std::unique_ptr<CompositorKeyboard> keyboard = OpenCompositorKeyboard();
  if (!keyboard) GTEST_SKIP() << "the compositor has no keyboard a test can type on";
  startRun(Control::Command1);
  WaylandDesktop desktop(std::move(keyboard));
  NeverLost(s, script, desktop);
}

}  // namespace
}  // namespace zelmora::forms::test
