// Centring with the real frame. A window's frame is only known once the
// window manager has drawn it; before that it is asked for (ExpectedFrame),
// else taken from a window of the same kind framed before. A window manager
// that answers no such question gets the first window of each kind placed by
// a guess and moved once its frame is drawn. A window placed here but not
// framed yet (the game window while its first dialog opens) is centred on by
// the place it was given.
#include "Placement.h"

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "WindowManager.h"

namespace zelmora::forms {
namespace {

constexpr char kPlacedFrame[] = "zelmoraPlacedFrame";

bool Framed(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle && handle->isExposed();
}

// The frame of a window the window manager has drawn already; nothing while
// it has not said so yet, as just after the window is mapped. Qt's own idea
// of the frame may be taken too early and then stay wrong, so the window
// manager's word comes first.
std::optional<QMargins> DrawnFrame(const QWidget& window) {
  if (std::optional<QMargins> extents = DrawnFrameExtents(window)) {
    if (!extents->isNull()) return extents;
  }
  const QRect inner = window.geometry();
  const QRect outer = window.frameGeometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  if (frame.isNull() || frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) {
    return std::nullopt;
  }
  return frame;
}

bool IsDialog(const QWidget& window) { return window.windowType() == Qt::Dialog; }

// The last frame drawn around a dialog and around a main window. Every
// window of a kind gets the same frame, so once one of each has been seen
// no window waits for its own to be known.
std::optional<QMargins>& SeenFrame(const QWidget& window, bool otherKind = false) {
  static std::optional<QMargins> seen[2];
  return seen[IsDialog(window) != otherKind ? 1 : 0];
}

// The frame of any game window the window manager has already drawn.
std::optional<QMargins> KnownFrame() {
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !Framed(*window)) continue;
    if (const std::optional<QMargins> frame = DrawnFrame(*window)) return frame;
  }
  return std::nullopt;
}

// Places a window again as soon as the window manager has drawn its frame,
// for a window whose frame was only guessed. It gives up after a while: a
// window manager that draws no frame at all leaves the guess standing.
class FrameWatch : public QObject {
 public:
  FrameWatch(QWidget& window, const QWidget* owner) : QObject(&window), window_(window), owner_(owner) {
    started_.start();
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched != &window_ || (type != QEvent::Move && type != QEvent::Show && type != QEvent::WindowActivate)) {
      return false;
    }
    if (started_.elapsed() > 5000) {
      deleteLater();
    } else if (Framed(window_) && DrawnFrame(window_)) {
      deleteLater();
      window_.removeEventFilter(this);
      PlaceCentred(window_, owner_.data());
    }
    return false;
  }

 private:
  QWidget& window_;
  QPointer<const QWidget> owner_;
  QElapsedTimer started_;
};

QRect FrameOf(const QWidget& window) {
  if (!Framed(window)) {
    const QRect placed = window.property(kPlacedFrame).toRect();
    if (placed.isValid()) return placed;
  }
  return window.geometry().marginsAdded(DrawnFrame(window).value_or(QMargins()));
}

}  // namespace

void PlaceCentred(QWidget& window, const QWidget* owner) {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  std::optional<QMargins> known = Framed(window) ? DrawnFrame(window) : std::nullopt;
  if (known) {
    SeenFrame(window) = known;
  } else {
    known = ExpectedFrame(window);
    if (!known) known = SeenFrame(window);
    if (!known) known = KnownFrame();
    // A window manager draws its dialogs' frames much as its main windows'.
    if (!known) known = SeenFrame(window, true);
    if (!known && !Framed(window) && QGuiApplication::platformName() == QLatin1String("xcb")) {
      new FrameWatch(window, owner);
    }
  }
  const QMargins frame = known.value_or(QMargins());
  QScreen* screen = owner ? owner->screen() : window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect over = owner && owner->isVisible() ? FrameOf(*owner) : room;

  QRect outer(QPoint(), window.size().grownBy(frame));
  outer.moveTopLeft({over.x() + (over.width() - outer.width()) / 2, over.y() + (over.height() - outer.height()) / 2});
  // Never off the screen, whatever the owner's place.
  outer.moveLeft(std::clamp(outer.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
  outer.moveTop(std::clamp(outer.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));

  window.setProperty(kPlacedFrame, outer);
  window.setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), window.size()));
}

}  // namespace zelmora::forms
