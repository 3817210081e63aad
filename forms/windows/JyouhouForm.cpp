// Layout of the stage information dialog; the game fills in its values.
#include "windows/JyouhouForm.h"

#include <QLabel>
#include <QPushButton>

#include "Game.h"

namespace zelmora::forms {

// Lays out five caption and value pairs from a table, then OK below them. The value labels start
// out empty.
JyouhouForm::JyouhouForm(Game& game, QWidget* parent)
    : DialogForm(Window::JyouhouForm, game, parent, TwipsSize(3180, 2655), QColor(0x00, 0x00, 0x80),
                 DialogFrame()) {
  setWindowTitle(QString::fromUtf16(u"ステージ情報"));

  const LabelStyle caption{.text = Qt::white, .alignment = Qt::AlignRight | Qt::AlignVCenter, .pointSize = 11.25};
  const LabelStyle value{.text = Qt::white, .alignment = Qt::AlignLeft | Qt::AlignVCenter, .pointSize = 11.25};
  // One line of the dialog. captionX and captionWidth add up to 1575 in each row (360 + 1215 or
  // 120 + 1455), so the right-aligned captions end at the same edge, 225 twips before the values
  // at 1800.
  struct Row {
    int captionIndex;
    int captionX;
    int captionWidth;
    const char16_t* text;
    Control valueLabel;
  };
  // Listed from top to bottom as shown. captionIndex is the caption's number among the Label4
  // controls, not its place: number 4 stands second.
  const Row rows[] = {
      {0, 360, 1215, u"ステージ ：", Control::Label1},   {4, 360, 1215, u"難易度 ：", Control::Label6},
      {1, 120, 1455, u"最小カウント ：", Control::Label2}, {2, 360, 1215, u"クリア条件 ：", Control::Label3},
      {3, 120, 1455, u"パスワード：", Control::Label5},
  };
  int y = 240;
  for (const Row& row : rows) {
    QLabel* name = addLabel(Control::Label4, row.captionIndex, Twips(row.captionX, y, row.captionWidth, 255),
                            QString::fromUtf16(row.text), caption);
    // A screen reader says the caption with the value it labels.
    name->setBuddy(addLabel(row.valueLabel, 0, Twips(1800, y, 1335, 255), QString(), value));
    // Rows start at 240, 600, 960, 1320 and 1680. The last ends at 1935, so a sixth, from 2040 to
    // 2295, would run into OK at 2160.
    y += 360;
  }

  auto* ok = addButton(Control::Command1, 0, Twips(720, 2160, 1815, 375), QStringLiteral("&OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &JyouhouForm::Command1_Click);
}

void JyouhouForm::Command1_Click() { game_.jyouhouForm.Command1_Click(); }

}  // namespace zelmora::forms
