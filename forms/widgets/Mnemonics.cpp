// Qt matches a mnemonic against the typed character exactly, so "&Ｔ" waits
// for a full-width Ｔ that no keyboard types. The menus hand Qt the full-width
// form of a typed ASCII character when one of their items needs it.
#include "widgets/Mnemonics.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>

namespace zelmora::forms {
namespace {

// Full-width forms sit at a fixed distance from ASCII (U+FF01..U+FF5E for
// U+0021..U+007E).
constexpr char16_t kFullWidthOffset = 0xFEE0;

QChar FullWidth(QChar ascii) {
  return ascii.isLetterOrNumber() && ascii.unicode() < 0x80
             ? QChar(static_cast<char16_t>(ascii.unicode() + kFullWidthOffset))
             : QChar();
}

QChar Ascii(QChar wide) {
  const char16_t code = wide.unicode();
  if (code < 0xFF10 || code > 0xFF5A) return {};
  const QChar ascii(static_cast<char16_t>(code - kFullWidthOffset));
  return ascii.isLetterOrNumber() ? ascii : QChar();
}

// The character of the mnemonic of `text`, as QKeySequence::mnemonic finds it.
char16_t MnemonicCharacter(const QString& text) {
  const QKeySequence mnemonic = QKeySequence::mnemonic(text);
  if (mnemonic.isEmpty()) return 0;
  return static_cast<char16_t>(mnemonic[0].key() & 0xFFFF);
}

}  // namespace

QKeySequence AsciiMnemonic(const QString& text) {
  const QChar ascii = Ascii(QChar(MnemonicCharacter(text)));
  if (ascii.isNull()) return {};
  return QKeySequence(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(ascii.toUpper().unicode())));
}

QString PlainName(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const bool opens = c == QLatin1Char('(') || c == QChar(u'（');
    if (opens && i + 3 < text.size() && text.at(i + 1) == QLatin1Char('&') && text.at(i + 2) != QLatin1Char('&') &&
        (text.at(i + 3) == QLatin1Char(')') || text.at(i + 3) == QChar(u'）'))) {
      i += 3;
      continue;
    }
    if (c == QLatin1Char('&') && i + 1 < text.size()) {
      plain.append(text.at(++i));
      continue;
    }
    plain.append(c);
  }
  return plain;
}

void SetButtonText(QAbstractButton& button, const QString& text) {
  button.setText(text);
  button.setAccessibleName(PlainName(text));
  if (const QKeySequence ascii = AsciiMnemonic(text); !ascii.isEmpty()) button.setShortcut(ascii);
}

GameMenu::GameMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {
  setAccessibleName(PlainName(title));
}

void GameMenu::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  const QChar wide = typed.size() == 1 ? FullWidth(typed.at(0).toUpper()) : QChar();
  if (!wide.isNull() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    const QList<QAction*> items = actions();
    const bool wanted = std::any_of(items.begin(), items.end(), [wide](const QAction* item) {
      return item->isVisible() && MnemonicCharacter(item->text()) == wide.unicode();
    });
    if (wanted) {
      QKeyEvent translated(event->type(), event->key(), event->modifiers(), QString(wide), event->isAutoRepeat(),
                           static_cast<quint16>(event->count()));
      QMenu::keyPressEvent(&translated);
      event->setAccepted(translated.isAccepted());
      return;
    }
  }
  QMenu::keyPressEvent(event);
}

}  // namespace zelmora::forms
