/*
 * Fixes a widget's size and, given a background colour, paints it through the palette's Window
 * role with automatic filling on.
 */
#include "widgets/ClientArea.h"

#include <QPalette>

namespace zelmora::forms {

void FixClientArea(QWidget& client, QSize size, std::optional<QColor> background) {
  client.setFixedSize(size);
  if (background) {
    QPalette palette = client.palette();
    palette.setColor(QPalette::Window, *background);
    client.setPalette(palette);
    client.setAutoFillBackground(true);
  }
}

}  // namespace zelmora::forms
