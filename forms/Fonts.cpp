// Font substitution for the Japanese user interface.
#include "Fonts.h"

#include <algorithm>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>

namespace zelmora::forms {

QString GameFamily() { return QString::fromUtf16(u"ＭＳ Ｐゴシック"); }

void RegisterFonts() {
  // The Gothic the game is installed with is named directly: asking the font
  // database whether a family exists, or which families cover Japanese, costs
  // a third of the start-up time. Where neither face is installed, Qt falls
  // back glyph by glyph to whichever installed font has Japanese glyphs.
  QFont::insertSubstitutions(GameFamily(), {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  QApplication::setFont(GameFont(9));
}

QFont GameFont(qreal pointSize, bool bold) {
  QFont font(GameFamily());
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  return font;
}

void FitText(QLabel& label) {
  QFont font = label.font();
  font.setLetterSpacing(QFont::PercentageSpacing, 100);
  const QString text = label.text();
  const qreal room = label.contentsRect().width();
  const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
  if (natural > room && text.size() > 1) {
    const qreal limit = QFontInfo(font).pixelSize() / 6.0;
    const qreal squeeze = (natural - room + 0.5) / static_cast<qreal>(text.size());
    font.setLetterSpacing(QFont::AbsoluteSpacing, -std::min(squeeze, limit));
  }
  label.setFont(font);
}

}  // namespace zelmora::forms
