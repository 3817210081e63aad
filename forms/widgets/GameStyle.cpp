// Fusion draws the focus as a faint tint of its highlight colour, and only
// after the keyboard has been used; on the game's coloured windows that is
// hard to find. Here every control with the focus gets a solid outline in its
// own text colour, which the window's colours already make readable on its
// background.
#include "widgets/GameStyle.h"

#include <functional>
#include <utility>

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include "widgets/Pictures.h"

namespace zelmora::forms {
namespace {

bool Focused(const QStyleOption* option) { return option && (option->state & QStyle::State_HasFocus); }

// An icon made only when it is first drawn or measured.
class DeferredIcon final : public QIconEngine {
 public:
  explicit DeferredIcon(std::function<QIcon()> make) : make_(std::move(make)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("DeferredIcon"); }
  QIconEngine* clone() const override { return new DeferredIcon(make_); }

 private:
  QIcon& icon() {
    if (!made_) {
      icon_ = make_();
      made_ = true;
    }
    return icon_;
  }

  std::function<QIcon()> make_;
  QIcon icon_;
  bool made_ = false;
};

}  // namespace

GameStyle::GameStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void GameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  switch (element) {
    case PE_FrameFocusRect:
      // Around the caption of an option button and the current row of a list.
      DrawOutline(*painter, option->rect, option->palette.color(QPalette::WindowText));
      return;
    case PE_PanelLineEdit:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      if (Focused(option) && !(option->state & State_ReadOnly)) {
        DrawOutline(*painter, option->rect.adjusted(1, 1, -1, -1), option->palette.color(QPalette::Text));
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
    // A focused button: a one-pixel edge in its text colour, and the same
    // outline again 3 pixels inside it.
    const QColor ink = option->palette.color(QPalette::ButtonText);
    DrawOutline(*painter, option->rect, ink);
    DrawOutline(*painter, option->rect.adjusted(3, 3, -3, -3), ink);
  }
}

void GameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const {
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  if (control == CC_ComboBox && Focused(option)) {
    const QColor ink = option->palette.color(QPalette::ButtonText);
    DrawOutline(*painter, option->rect, ink);
    DrawOutline(*painter, subControlRect(control, option, SC_ComboBoxEditField, widget).adjusted(-1, -1, 1, 1), ink);
  }
}

QIcon GameStyle::standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const {
  // Every menu bar makes its overflow button at once, hidden unless its menus
  // do not fit (never in the game's windows), and Fusion would decode the
  // button's icon there and then, loading every image-format plugin to do so:
  // the icon is made only when it is drawn. The option is gone by then; the
  // widget tells the base style the same, the layout direction.
  if (pixmap != SP_ToolBarHorizontalExtensionButton) return QProxyStyle::standardIcon(pixmap, option, widget);
  QStyle* base = baseStyle();
  const QPointer<QWidget> owner(const_cast<QWidget*>(widget));
  return QIcon(new DeferredIcon([base, pixmap, owner] { return base->standardIcon(pixmap, nullptr, owner.data()); }));
}

int GameStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
  // A list that drops down below its box and scrolls, instead of a menu of
  // every item that may be as tall as the screen.
  if (hint == SH_ComboBox_Popup) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace zelmora::forms
