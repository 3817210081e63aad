// Fusion draws the focus as a faint tint of its highlight colour, and only
// after the keyboard has been used; on the game's coloured windows that is
// hard to find. Here every control with the focus gets a solid outline in its
// own text colour, which the window's colours already make readable on its
// background.
#include "GameStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace zelmora::forms {
namespace {

// A one-pixel outline just inside `r`, in filled rectangles so that it stays
// whole pixels at any scale.
void Ring(QPainter& painter, const QRect& r, const QColor& colour) {
  if (r.width() < 2 || r.height() < 2) return;
  painter.fillRect(r.x(), r.y(), r.width(), 1, colour);
  painter.fillRect(r.x(), r.bottom(), r.width(), 1, colour);
  painter.fillRect(r.x(), r.y(), 1, r.height(), colour);
  painter.fillRect(r.right(), r.y(), 1, r.height(), colour);
}

bool Focused(const QStyleOption* option) { return option && (option->state & QStyle::State_HasFocus); }

}  // namespace

GameStyle::GameStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void GameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  switch (element) {
    case PE_FrameFocusRect:
      // Around the caption of an option button and the current row of a list.
      Ring(*painter, option->rect, option->palette.color(QPalette::WindowText));
      return;
    case PE_PanelLineEdit:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      if (Focused(option) && !(option->state & State_ReadOnly)) {
        Ring(*painter, option->rect.adjusted(1, 1, -1, -1), option->palette.color(QPalette::Text));
      }
      return;
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void GameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element == CE_PushButton && Focused(option)) {
    // A dark edge and a line inside it, as the default button of a dialog
    // is marked on the desktops the game was drawn for.
    const QColor ink = option->palette.color(QPalette::ButtonText);
    Ring(*painter, option->rect, ink);
    Ring(*painter, option->rect.adjusted(3, 3, -3, -3), ink);
  }
}

void GameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const {
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  if (control == CC_ComboBox && Focused(option)) {
    const QColor ink = option->palette.color(QPalette::ButtonText);
    Ring(*painter, option->rect, ink);
    Ring(*painter, subControlRect(control, option, SC_ComboBoxEditField, widget).adjusted(-1, -1, 1, 1), ink);
  }
}

int GameStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
  // A list that drops down below its box and scrolls, instead of a menu of
  // every item that may be as tall as the screen.
  if (hint == SH_ComboBox_Popup) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace zelmora::forms
