// Font substitution for the Japanese user interface.
#include "Fonts.h"

#include <algorithm>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QVariant>

namespace zelmora::forms {
namespace {

// Below this the text of a label would no longer be read at a glance.
constexpr qreal kSmallestPointSize = 6;

}  // namespace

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
  // Every fit starts again from the size the layout gave the label.
  static constexpr char kLayoutSize[] = "zelmoraLayoutPointSize";
  QFont font = label.font();
  if (const QVariant size = label.property(kLayoutSize); size.isValid()) {
    font.setPointSizeF(size.toReal());
  } else {
    label.setProperty(kLayoutSize, font.pointSizeF());
  }
  font.setLetterSpacing(QFont::PercentageSpacing, 100);
  const QString text = label.text();
  // A pixel stays clear on each side, so that no letter touches the edge.
  const qreal room = label.contentsRect().width() - 2 * label.margin() - 2;
  // The spacing goes after every letter, the last one too; only the gaps
  // between letters make the text narrower.
  const auto gaps = static_cast<qreal>(text.size() - 1);
  while (text.size() > 1) {
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= room) break;
    const qreal limit = QFontInfo(font).pixelSize() / 6.0;
    const qreal squeeze = (natural - room + 0.5) / gaps;
    if (squeeze <= limit || font.pointSizeF() <= kSmallestPointSize) {
      font.setLetterSpacing(QFont::AbsoluteSpacing, -std::min(squeeze, limit));
      break;
    }
    // Closing up the letters is not enough (the click counter of a long IQ
    // diagnosis): the letters get smaller, a quarter point at a time.
    font.setPointSizeF(font.pointSizeF() - 0.25);
  }
  label.setFont(font);
}

}  // namespace zelmora::forms
