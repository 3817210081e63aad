// Font substitution for the Japanese user interface.
#include "Fonts.h"

#include <algorithm>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>

namespace zelmora::forms {
namespace {

// Gothic faces come before Mincho ones: the layouts were made for a Gothic.
int Preference(const QString& family) {
  if (family == QStringLiteral("IPAPGothic")) return 0;
  if (family == QStringLiteral("IPAGothic")) return 1;
  if (family.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive) || family.contains(u"ゴシック")) return 2;
  if (family.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive) || family.contains(u"明朝")) return 4;
  return 3;
}

}  // namespace

QString GameFamily() { return QString::fromUtf16(u"ＭＳ Ｐゴシック"); }

void RegisterFonts() {
  QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
  families.removeAll(GameFamily());
  std::stable_sort(families.begin(), families.end(),
                   [](const QString& a, const QString& b) { return Preference(a) < Preference(b); });
  if (!families.isEmpty()) QFont::insertSubstitutions(GameFamily(), families);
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
