// Layout of the options dialog. A choice counts as soon as it is clicked.
#include "windows/OptionForm.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include "Game.h"

namespace zelmora::forms {
namespace {

// The choices stand in a row; Down moves to the next as Right does, and Up
// to the one before as Left does, so every arrow key changes the choice.
class ArrowsAlongTheRow : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int along = 0;
    if (key->key() == Qt::Key_Down) along = Qt::Key_Right;
    if (key->key() == Qt::Key_Up) along = Qt::Key_Left;
    if (!along) return false;
    QKeyEvent moved(QEvent::KeyPress, along, key->modifiers(), key->text(), key->isAutoRepeat());
    QCoreApplication::sendEvent(watched, &moved);
    return true;
  }
};

}  // namespace

OptionForm::OptionForm(Game& game, QWidget* parent)
    : DialogForm(Window::OptionForm, game, parent, TwipsSize(4395, 1455), QColor(0xC0, 0xC0, 0xC0), DialogFrame()) {
  setWindowTitle(QString::fromUtf16(u"オプション設定"));
  leaveOutOfTaskBar();

  auto* frame = add(Control::Frame1, 0, new QGroupBox(QString::fromUtf16(u"難易度"), this));
  frame->setGeometry(Twips(120, 120, 4095, 735));
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  frame->setPalette(palette);
  frame->setAutoFillBackground(true);

  struct Choice {
    int x;
    int width;
    const char16_t* text;
  };
  const Choice choices[] = {{240, 1095, u"難易度１"}, {1440, 975, u"難易度２"}, {2640, 1095, u"難易度３"}};
  auto* arrows = new ArrowsAlongTheRow(this);
  for (int k = 0; k < 3; ++k) {
    const Choice& choice = choices[k];
    auto* option = add(Control::Option1, k, new QRadioButton(QString::fromUtf16(choice.text), frame));
    option->setGeometry(Twips(choice.x, 240, choice.width, 375));
    option->installEventFilter(arrows);
    // Only the player's clicks count; the game's own selection on load does not.
    connect(option, &QRadioButton::clicked, this, [this, k] { Option1_Click(k); });
  }

  auto* ok = addButton(Control::Command1, 0, Twips(2760, 960, 1335, 375), QStringLiteral("&OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &OptionForm::Command1_Click);
}

void OptionForm::Option1_Click(int k) { game_.optionForm.Option1_Click(k); }
void OptionForm::Command1_Click() { game_.optionForm.Command1_Click(); }

}  // namespace zelmora::forms
