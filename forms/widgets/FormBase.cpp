// The building blocks of the windows' layouts and the frame a window asks
// the window manager for.
#include "widgets/FormBase.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

#include "widgets/Fonts.h"
#include "widgets/GameLabel.h"
#include "widgets/Mnemonics.h"
#include "desktop/X11WindowManager.h"

namespace zelmora::forms {

// client_ stays null until setClient runs, so client() must not be used before that.
FormBase::FormBase(Window id, Game& game, QWidget& window)
    : ControlRegistry(window), game_(game), id_(id), window_(window) {}

// Comes before addLabel and addButton, which place a control in client_ unless they are given a
// parent.
void FormBase::setClient(QWidget* client, QSize size, std::optional<QColor> background) {
  client_ = client;
  FixClientArea(*client, size, background);
}

QLabel* FormBase::addLabel(Control control, int index, QRect place, const QString& text, const LabelStyle& style,
                           QWidget* parent) {
  auto* label = new GameLabel(text, parent ? parent : client_);
  label->setGeometry(place);
  label->setFont(GameFont(style.pointSize, style.bold));
  label->setAlignment(style.alignment);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, style.text);
  if (style.background) {
    palette.setColor(QPalette::Window, *style.background);
    label->setAutoFillBackground(true);
  }
  label->setPalette(palette);
  if (style.border) label->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  // Fitting comes last because it depends on the font, the box and the border, which narrows the
  // room for text. A borderless label 100 pixels wide with no margin leaves 98. This first fit
  // also records the layout's point size, from which later fits start.
  FitText(*label);
  return add(control, index, label);
}

QPushButton* FormBase::addButton(Control control, int index, QRect place, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(parent ? parent : client_);
  SetButtonText(*button, text);
  // Buttons keep the system's colours on every window background.
  button->setPalette(QApplication::palette(button));
  // A focused button takes Enter as well as Space, in every window.
  button->setAutoDefault(true);
  button->setGeometry(place);
  return add(control, index, button);
}

// The window owns the timer. Index 0 is where setTimerRunning looks for it.
QTimer* FormBase::addTimer(Control control, int intervalMs, bool running) {
  auto* timer = new QTimer(&window_);
  timer->setInterval(intervalMs);
  if (running) timer->start();
  return add(control, 0, timer);
}

void FormBase::prepareFrame() {
  // Activating the layout first brings its size up to date, so that adjustSize does not work from
  // a stale one.
  if (QLayout* layout = window_.layout()) layout->activate();
  window_.adjustSize();
  // inTaskBar_ is read here, so leaveOutOfTaskBar has an effect only if called earlier.
  SetFrameHints(window_, window_.windowFlags().testFlag(Qt::WindowMinimizeButtonHint), inTaskBar_);
}

}  // namespace zelmora::forms
