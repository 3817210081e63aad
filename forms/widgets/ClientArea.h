// The client area of a window: the part below its menu bar, of the fixed
// size its layout gives, that the layout's coordinates refer to.
#pragma once

#include <optional>

#include <QColor>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace zelmora::forms {

// The windows are laid out in twips; 15 of them make a pixel at 96 dpi.
constexpr QRect Twips(int x, int y, int width, int height) { return {x / 15, y / 15, width / 15, height / 15}; }
constexpr QSize TwipsSize(int width, int height) { return {width / 15, height / 15}; }

// The area below a window's menu bar that its layout places controls in.
class ClientArea : public QWidget {
  Q_OBJECT

 public:
  explicit ClientArea(QWidget* parent) : QWidget(parent) {}
};

// Fixes `client` at its layout's size, filled with the layout's background
// where it names one (none: the system's window colour).
void FixClientArea(QWidget& client, QSize size, std::optional<QColor> background);

}  // namespace zelmora::forms
