// Mnemonics written with a full-width letter or digit, as the Japanese menus
// have them ("トピックの検索(&Ｔ)"): the keyboard types the ASCII character,
// so each one also answers to that.
#pragma once

#include <QChar>
#include <QKeySequence>
#include <QMenu>
#include <QString>

class QAbstractButton;

namespace zelmora::forms {

// The key an ASCII mnemonic of the same letter would have, with Alt, for
// text whose mnemonic is a full-width letter or digit; empty otherwise.
QKeySequence AsciiMnemonic(const QString& text);

// A text with its mnemonic as a reader should say it: "終了(&X)" is "終了",
// "トピックの検索(&Ｔ)" is "トピックの検索", "&OK" is "OK". The key itself is
// told to the reader as the control's shortcut.
QString PlainName(const QString& text);

// A button's text gives it its Alt shortcut; a full-width mnemonic gets the
// ASCII key instead, which is the one the keyboard types.
void SetButtonText(QAbstractButton& button, const QString& text);

// A menu whose items with a full-width mnemonic are chosen by the ASCII key.
class GameMenu : public QMenu {
  Q_OBJECT

 public:
  GameMenu(const QString& title, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace zelmora::forms
