// The Japanese Gothic every window is drawn in, standing in for the font the
// windows were laid out with.
#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace zelmora::forms {

// The family the window layouts name.
QString GameFamily();

// Makes the game font at 9 pt the application font. The game font is the
// installed IPAPGothic; on systems without it, the layouts' family with
// IPAPGothic and IPAGothic as its substitutes (and, without either, Qt's own
// fallback to any font with Japanese glyphs). Call once, after the
// QApplication exists and before any other font is made.
void RegisterFonts();

// The game font at this size.
QFont GameFont(qreal pointSize, bool bold = false);

// Our substitute runs a little wider than the font the layouts were made
// with: a label whose text would not fit its box closes up its letters just
// enough (never by more than a sixth of the font size) instead of losing the
// end of the text, and where that is not enough, takes a smaller size. Call
// whenever the text changes; the label keeps the box of its layout.
void FitText(QLabel& label);

}  // namespace zelmora::forms
