// QMessageBox keeps a column for its icon even when it shows none, which
// pushes the text to the right, and sizes itself for a title bar with no
// buttons. The box is built as the game wants it and then only sized and
// placed by its own rules.
#include "widgets/MessageBox.h"

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "widgets/Mnemonics.h"
#include "desktop/Placement.h"
#include "desktop/X11WindowManager.h"

namespace zelmora::forms {
namespace {

// A frame's icon or button with the gap beside it: about the height of a
// title bar of a usual desktop, breeze's 26 pixels and Adwaita's alike.
constexpr int kFrameButtonRoom = 26;
// A title bar holds up to three of them at each end, and a title centred in
// it must keep clear of the fuller end on both sides.
constexpr int kFrameButtonsAtAnEnd = 3;

}  // namespace

MessageBox::MessageBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons)
    : QMessageBox(owner) {
  // Modal from the start, as the game's dialogs are (QtFormHost::open).
  setWindowModality(Qt::ApplicationModal);
  setIcon(QMessageBox::NoIcon);
  setWindowTitle(title);
  setTextFormat(Qt::PlainText);
  setText(text);
  if (buttons == MsgButtons::YesNo) {
    yes_ = addButton(QString::fromUtf16(u"はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = addButton(QString::fromUtf16(u"いいえ(&N)"), QMessageBox::NoRole);
    yes_->setAccessibleName(PlainName(yes_->text()));
    no->setAccessibleName(PlainName(no->text()));
    setDefaultButton(yes_);
    setEscapeButton(no);
  } else {
    QPushButton* ok = addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    setDefaultButton(ok);
    setEscapeButton(ok);
  }

  // The text takes the whole width above the buttons, centred, instead of
  // sitting beside the empty icon column; a strut in its row keeps the box as
  // wide as its title needs. QMessageBox sizes itself from this layout every
  // time it lays itself out again.
  auto* grid = qobject_cast<QGridLayout*>(layout());
  auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (grid && label) {
    for (int i = grid->count() - 1; i >= 0; --i) {
      if (grid->itemAt(i)->spacerItem()) delete grid->takeAt(i);
    }
    grid->removeWidget(label);
    const int columns = grid->columnCount();
    grid->addWidget(label, 0, 0, 1, columns);
    label->setAlignment(Qt::AlignCenter);
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(WidthForTitle(title) - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Fixed),
                  0, 0, 1, columns);
  }
  // Every message box of the game has its buttons in a row centred below the
  // text, whatever side the desktop's style would put them on.
  if (auto* row = findChild<QDialogButtonBox*>()) row->setCenterButtons(true);
}

MsgResult MessageBox::answer() const {
  if (!yes_) return MsgResult::Ok;
  return clickedButton() == yes_ ? MsgResult::Yes : MsgResult::No;
}

int MessageBox::WidthForTitle(const QString& title) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  font.setPointSizeF(std::max(font.pointSizeF(), 10.0));
  // A window manager that numbers windows of the same title apart shows the
  // box that bears the game window's title as "Zelmora <2>".
  const QString shown = title + QStringLiteral(" <2>");
  return QFontMetrics(font).horizontalAdvance(shown) + 2 * kFrameButtonsAtAnEnd * kFrameButtonRoom + 2 * 8;
}

void MessageBox::showEvent(QShowEvent* event) {
  SetFrameHints(*this, false, false);
  // QMessageBox settles its size here, just before the box is mapped.
  QMessageBox::showEvent(event);
  PlaceCentred(*this, parentWidget());
  placed_ = true;
}

void MessageBox::resizeEvent(QResizeEvent* event) {
  QMessageBox::resizeEvent(event);
  // QMessageBox may settle its size once more when it lays itself out again
  // just after it is shown; it stays centred. The player cannot resize it.
  if (placed_) PlaceCentred(*this, parentWidget());
}

}  // namespace zelmora::forms
