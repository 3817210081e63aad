// Centring with the real frame. A window's frame is only known once the
// window manager has drawn it; before that it is asked for (ExpectedFrame),
// else taken from a game window already framed. A window placed here but not
// framed yet (the game window while its first dialog opens) is centred on by
// the place it was given.
#include "Placement.h"

#include <algorithm>

#include <QApplication>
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

// The frame of a window the window manager has drawn already.
QMargins DrawnFrame(const QWidget& window) {
  const QRect inner = window.geometry();
  const QRect outer = window.frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// The frame of any game window the window manager has already drawn.
QMargins KnownFrame() {
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !Framed(*window) || window->geometry() == window->frameGeometry()) continue;
    return DrawnFrame(*window);
  }
  return {};
}

QRect FrameOf(const QWidget& window) {
  if (!Framed(window)) {
    const QRect placed = window.property(kPlacedFrame).toRect();
    if (placed.isValid()) return placed;
  }
  return window.frameGeometry();
}

}  // namespace

void PlaceCentred(QWidget& window, const QWidget* owner) {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  const QMargins frame = Framed(window) ? DrawnFrame(window) : ExpectedFrame(window).value_or(KnownFrame());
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
