// Font substitution for the Japanese user interface.
#include "Fonts.h"

#include <algorithm>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>

namespace zelmora::forms {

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
}

QFont GameFont(qreal pointSize, bool bold) {
  QFont font(ChosenFamily());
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
