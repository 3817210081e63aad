#include "widgets/MenuForm.h"

#include <QCloseEvent>
#include <QLayout>
#include <QVBoxLayout>

#include "widgets/ClientArea.h"

namespace zelmora::forms {

Qt::WindowFlags FixedFrame(bool minimizeButton) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (minimizeButton) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

MenuForm::MenuForm(Window id, Game& game, QSize clientSize, QColor background, Qt::WindowFlags frame)
    : QWidget(nullptr, frame), FormBase(id, game, *this) {
  // A menu bar over a fixed client area is all these windows need of a main
  // window; a plain widget with a layout does it without QMainWindow's dock
  // and toolbar machinery, which costs half a MiB at start-up.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  menuBar_ = new QMenuBar(this);
  layout->setMenuBar(menuBar_);
  auto* client = new ClientArea(this);
  setClient(client, clientSize, background);
  layout->addWidget(client);
}

void MenuForm::closeEvent(QCloseEvent* event) {
  noteClose();
  QWidget::closeEvent(event);
}

}  // namespace zelmora::forms
