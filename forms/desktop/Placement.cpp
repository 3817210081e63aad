// Centring with the real frame. A window's frame is only known once the
// window manager has drawn it; before that it is asked for (EstimatedFrame),
// else taken from a window of the same kind framed before. A window manager
// that answers no such question gets the first window of each kind placed by
// a guess and moved once its frame is drawn; the windows placed over it
// meanwhile move with it, and one about to open over it waits a moment for
// it. A window placed here but not framed, or not moved there, yet (the game
// window while its first dialog opens) is centred on by the place it was
// given.
#include "desktop/Placement.h"

#include <algorithm>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "desktop/X11WindowManager.h"

namespace zelmora::forms {
namespace {

constexpr char kPlacedFrame[] = "zelmoraPlacedFrame";

bool Exposed(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle && handle->isExposed();
}

// The frame of a window the window manager has drawn already; nothing while
// it has not said so yet, as just after the window is mapped. Qt's own idea
// of the frame may be taken too early and then stay wrong, so the window
// manager's word comes first.
// A window manager that states its frames and has stated none of this
// window, or a frame of nothing, has not framed it yet: mutter 48 puts the
// window in the frame its frames client draws, and states the frame only
// once that client has told it how large the frame is. Qt measures the
// frame by the windows it is put in, which for mutter hold borders to resize
// by and a shadow too. Of any other window manager, one that draws no frame
// says so by stating a frame of nothing; one that says nothing has not
// framed the window yet. Without a window manager a shown window has no
// frame, and never gets one.
std::optional<QMargins> MeasuredFrame(const QWidget& window) {
  const std::optional<QMargins> extents = StatedFrame(window);
  if (extents && !extents->isNull()) return extents;
  if (WindowManagerStatesFrames()) return std::nullopt;
  const QRect inner = window.geometry();
  const QRect outer = window.frameGeometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  if (frame.isNull() || frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) {
    // With no window manager no frame ever comes: the window is as it is.
    if (!extents && Exposed(window) && !WindowManagerRuns()) return QMargins();
    return extents;
  }
  return frame;
}

bool IsDialog(const QWidget& window) { return window.windowType() == Qt::Dialog; }

// The last frame drawn around a dialog and around a main window. Every
// window of a kind gets the same frame, so once one of each has been seen
// no window waits for its own to be known.
std::optional<QMargins>& RememberedFrame(const QWidget& window, bool otherKind = false) {
  static std::optional<QMargins> seen[2];
  return seen[IsDialog(window) != otherKind ? 1 : 0];
}

// The frame of any game window the window manager has already drawn.
std::optional<QMargins> OtherWindowsFrame() {
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !Exposed(*window)) continue;
    if (const std::optional<QMargins> frame = MeasuredFrame(*window)) return frame;
  }
  return std::nullopt;
}

// Places a window again as soon as the window manager has drawn its frame,
// for a window whose frame was only guessed, and with it the windows placed
// over it meanwhile, so that they stay centred on it. The window manager
// says so by stating the frame, before or after it shows the window; the
// window may neither move nor have the focus then: a game window whose
// first dialog takes the focus at once gets the focus only once the dialog
// closes. Until the window manager has moved the window where it was asked
// to, what Qt reports is where it was (the window manager confirms the old
// place after framing it), so the windows placed over it meanwhile are
// centred on the place it was given. A window shown but not framed yet is
// moved only once it is framed: a window manager may keep the place it took
// the window on with, whatever it was asked meanwhile. The watch gives up
// after a while: a window manager that draws no frame at all leaves the
// guess standing, and one that keeps the window where it was has the
// windows over it centred there.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  FrameWatch(QWidget& window, const QWidget* owner) : QObject(&window), window_(window), owner_(owner) {
    started_.start();
    window.installEventFilter(this);
    watchHandle();
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  // The watch of a window whose place is not settled yet.
  static FrameWatch* Of(const QWidget& window) {
    for (QObject* child : window.children()) {
      auto* watch = dynamic_cast<FrameWatch*>(child);
      if (watch && !watch->done_) return watch;
    }
    return nullptr;
  }

  // The window has been asked to move to its place but is not there yet.
  bool moving() const { return moving_; }

  // Ends `loop` once the window's place is settled.
  void wake(QEventLoop& loop) { waiting_.emplace_back(&loop); }

  ~FrameWatch() override { wakeAll(); }

  void follow(QWidget& window) {
    if (std::find(followers_.begin(), followers_.end(), &window) == followers_.end()) followers_.emplace_back(&window);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    // The window is placed from the event loop, not from within Qt's
    // handling of the event.
    if (!done_ && !moving_ && FrameStated(eventType, message, window_)) {
      QMetaObject::invokeMethod(this, [this] { checkFrame(); }, Qt::QueuedConnection);
    }
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (done_ || placing_ || (watched != &window_ && watched != handle_)) return false;
    if (type == QEvent::Move || type == QEvent::Show || type == QEvent::WindowActivate || type == QEvent::Expose) {
      if (type == QEvent::Show) watchHandle();
      if (moving_) {
        if (PlaceOnScreen(window_) == asked_) settle();
      } else {
        checkFrame();
      }
    }
    return false;
  }

 private:
  void checkFrame() {
    if (done_ || moving_) return;
    if (started_.elapsed() > 5000) {
      finish();
      wakeAll();
      return;
    }
    if (!Exposed(window_) || !MeasuredFrame(window_)) return;
    placing_ = true;
    PlaceCentred(window_, owner_.data());
    placing_ = false;
    asked_ = window_.geometry().topLeft();
    if (PlaceOnScreen(window_) == asked_) {
      settle();
    } else {
      moving_ = true;
      QTimer::singleShot(5000, this, [this] { settle(); });
      placeFollowers();
    }
  }

  // Places a window that follows this one again, now or once it is framed.
  void placeFollower(QWidget& follower) {
    if (FrameWatch* own = Of(follower)) {
      own->moving_ = false;
      own->checkFrame();
    } else if (Exposed(follower)) {
      PlaceCentred(follower, &window_);
    } else {
      new FrameWatch(follower, &window_);
    }
  }

  void placeFollowers() {
    for (const QPointer<QWidget>& follower : followers_) {
      if (follower && follower->isVisible()) placeFollower(*follower);
    }
  }

  // Qt makes the window's handle when it first shows it, unless asked for it
  // before.
  void watchHandle() {
    if (handle_ || !window_.windowHandle()) return;
    handle_ = window_.windowHandle();
    handle_->installEventFilter(this);
  }

  void settle() {
    if (done_) return;
    finish();
    placeFollowers();
    wakeAll();
  }

  void wakeAll() {
    for (const QPointer<QEventLoop>& loop : waiting_) {
      if (loop) loop->quit();
    }
    waiting_.clear();
  }

  void finish() {
    done_ = true;
    moving_ = false;
    window_.removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
    QCoreApplication::instance()->removeNativeEventFilter(this);
    deleteLater();
  }

  QWidget& window_;
  QPointer<const QWidget> owner_;
  QPointer<QWindow> handle_;
  std::vector<QPointer<QWidget>> followers_;
  std::vector<QPointer<QEventLoop>> waiting_;
  QElapsedTimer started_;
  QPoint asked_;
  bool placing_ = false;
  bool moving_ = false;
  bool done_ = false;
};

// Where the frame of a window lies: where it was placed while the window
// manager has not framed it or not moved it there yet; else where the X
// server has it, which Qt may not know (a move the window manager did not
// make).
QRect FramePlace(const QWidget& window) {
  const FrameWatch* watch = FrameWatch::Of(window);
  if (!Exposed(window) || (watch && watch->moving())) {
    const QRect placed = window.property(kPlacedFrame).toRect();
    if (placed.isValid()) return placed;
  }
  const QRect inner(PlaceOnScreen(window).value_or(window.geometry().topLeft()), window.size());
  return inner.marginsAdded(MeasuredFrame(window).value_or(QMargins()));
}

}  // namespace

void PlaceCentred(QWidget& window, const QWidget* owner) {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  std::optional<QMargins> known = Exposed(window) ? MeasuredFrame(window) : std::nullopt;
  if (known) {
    RememberedFrame(window) = known;
  } else {
    known = EstimatedFrame(window);
    if (!known) known = RememberedFrame(window);
    if (!known) {
      // A guess: the frame of another game window, which a window manager
      // draws much as this one's, or none; it is checked once the window
      // is framed.
      known = OtherWindowsFrame();
      if (!known) known = RememberedFrame(window, true);
      if (!Exposed(window) && !FrameWatch::Of(window) && QGuiApplication::platformName() == QLatin1String("xcb")) {
        new FrameWatch(window, owner);
      }
    }
  }
  const QMargins frame = known.value_or(QMargins());
  QScreen* screen = owner ? owner->screen() : window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect over = owner && owner->isVisible() ? FramePlace(*owner) : room;
  if (owner && owner->isVisible()) {
    if (FrameWatch* ownerWatch = FrameWatch::Of(*owner)) ownerWatch->follow(window);
  }

  QRect outer(QPoint(), window.size().grownBy(frame));
  outer.moveTopLeft({over.x() + (over.width() - outer.width()) / 2, over.y() + (over.height() - outer.height()) / 2});
  // Never off the screen, whatever the owner's place.
  outer.moveLeft(std::clamp(outer.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
  outer.moveTop(std::clamp(outer.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));

  window.setProperty(kPlacedFrame, outer);
  window.setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), window.size()));
}

bool PlaceSettled(const QWidget& window) { return FrameWatch::Of(window) == nullptr; }

void AwaitPlace(const QWidget& window) {
  FrameWatch* watch = FrameWatch::Of(window);
  if (!watch || !window.isVisible()) return;
  QEventLoop loop;
  watch->wake(loop);
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace zelmora::forms
