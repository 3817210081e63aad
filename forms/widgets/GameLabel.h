// A label of plain text that keeps its text shaped between paints.
#pragma once

#include <QFont>
#include <QLabel>
#include <QStaticText>

namespace zelmora::forms {

// The colour-cycling labels repaint ten times a second with nothing but a new
// colour; a plain QLabel shapes its text again on every paint, which is most
// of what an idle game window costs. This one shapes it once per text and
// font and draws it like QLabel does; on an opaque background of its own it
// paints that background itself, in the same painter, so Qt does not open a
// painter of its own for it first.
class GameLabel : public QLabel {
  Q_OBJECT

 public:
  GameLabel(const QString& text, QWidget* parent);

  // A label whose text is a bare value is named for assistive technology by
  // what it counts: "クリック回数" makes "クリック回数 12".
  void setCaption(const QString& caption);
  // Brings the accessible name up to date with the text.
  void describe();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QStaticText shaped_;
  QString shapedText_;
  QFont shapedFont_;
};

}  // namespace zelmora::forms
