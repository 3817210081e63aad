// Font substitution for the Japanese user interface.
#include "widgets/Fonts.h"

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QFontDatabase>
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

namespace {

// The Gothic the game is installed with (fonts-ipafont-gothic).
QString InstalledGothic() { return QStringLiteral("IPAPGothic"); }

QString& ChosenFamily() {
  static QString family = InstalledGothic();
  return family;
}

}  // namespace

QString GameFamily() { return QString::fromUtf16(u"ＭＳ Ｐゴシック"); }

void RegisterFonts() {
  // The installed Gothic is named directly and alone: a family Qt does not
  // find, or one with substitutes, costs a fallback search in fontconfig for
  // every size and weight, and asking the font database beforehand costs more
  // than that. The application font is needed for the first paint anyway, so
  // whether it resolved to the Gothic is known for free.
  QApplication::setFont(GameFont(9));
  if (QFontInfo(QApplication::font()).family() == InstalledGothic()) return;
  // Without it, the layouts' own family stands in, resolved to the other IPA
  // Gothic or else, glyph by glyph, to any installed font with Japanese.
  QFont::insertSubstitutions(GameFamily(), {InstalledGothic(), QStringLiteral("IPAGothic")});
  ChosenFamily() = GameFamily();
  QApplication::setFont(GameFont(9));
  // Asked only here, where the Gothic is missing anyway.
  if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) {
    std::fputs("zelmora: no installed font has Japanese letters, so the game's texts would show as boxes; "
               "install the package fonts-ipafont-gothic\n",
               stderr);
  }
}

QFont GameFont(qreal pointSize, bool bold) {
  QFont font(ChosenFamily());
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
