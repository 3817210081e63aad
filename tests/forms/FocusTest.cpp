// The keyboard in every window: a focused push button takes Enter, Enter in
// the password box resolves the password once, and the focus can be seen on
// every control that can take it.
#include <cmath>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace zelmora::forms::test {
namespace {

constexpr Window kAllWindows[] = {Window::StartForm,  Window::MainForm, Window::JyouhouForm,
                                  Window::OptionForm, Window::PasswdForm, Window::SelectForm,
                                  Window::PassForm,   Window::IQForm,   Window::About};

std::string Name(const QWidget* widget) {
  const QString text = widget->property("text").toString();
  return std::string(widget->metaObject()->className()) + (text.isEmpty() ? "" : " \"" + text.toStdString() + "\"");
}

// Relative luminance and contrast ratio as the web's accessibility guidelines
// define them.
double Luminance(QRgb rgb) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of `widget` whose colour changes with a contrast of at least 3:1
// when it takes the focus from the keyboard.
int FocusIndicatorPixels(QWidget* widget) {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  const QImage before = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  widget->setFocus(Qt::TabFocusReason);
  const QImage after = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int changed = 0;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      if (Contrast(before.pixel(x, y), after.pixel(x, y)) >= 3.0) ++changed;
    }
  }
  return changed;
}

// A focus indicator at least as long as half the control's outline, drawn in
// a clearly different colour.
void ExpectVisibleFocus(QWidget* widget, const std::string& where) {
  ASSERT_TRUE(widget->focusPolicy() & Qt::TabFocus) << where;
  const int pixels = FocusIndicatorPixels(widget);
  EXPECT_TRUE(widget->hasFocus()) << where;
  EXPECT_GE(pixels, widget->width() + widget->height()) << where << ": the focus is hard to see";
}

class Focus : public testing::TestWithParam<Window> {};

TEST_P(Focus, AFocusedButtonTakesEnter) {
  ShownForm shown(GetParam());
  ASSERT_TRUE(shown.active());
  const QList<QPushButton*> buttons = shown.window().findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    // Only the key is under test here, not what the game does with the click.
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
  }
  for (QPushButton* button : buttons) {
    if (!button->isVisible() || !button->isEnabled()) continue;
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      button->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), button) << Name(button);
      QTest::keyClick(QApplication::focusWidget(), key);
    }
    EXPECT_EQ(clicks.count(), 2) << Name(button) << " ignores Enter";
  }
}

TEST_P(Focus, IsVisibleOnEveryControlThatCanTakeIt) {
  ShownForm shown(GetParam());
  ASSERT_TRUE(shown.active());
  int controls = 0;
  for (QWidget* widget : shown.window().findChildren<QWidget*>()) {
    if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible() || !widget->isEnabled()) continue;
    // The parts Qt builds inside a control (a list's viewport, a box's
    // editor) take the focus only together with it.
    if (widget->focusProxy()) continue;
    ++controls;
    ExpectVisibleFocus(widget, Name(widget));
  }
  EXPECT_GT(controls, 0);
}

std::string WindowName(const testing::TestParamInfo<Window>& info) {
  static const char* const kNames[] = {"StartForm",  "MainForm", "JyouhouForm", "OptionForm", "PasswdForm",
                                       "SelectForm", "PassForm", "IQForm",      "About"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, Focus, testing::ValuesIn(kAllWindows), WindowName);

class Keys : public WindowsTest {};

TEST_F(Keys, TheButtonsOfAMessageBoxShowTheirFocusAndTakeEnter) {
  startRun(Control::Command1);
  script.expect(QStringLiteral("Zelmora"), [](QWidget* box) {
    for (QPushButton* button : box->findChildren<QPushButton*>()) ExpectVisibleFocus(button, Name(button));
    auto* no = qobject_cast<QMessageBox*>(box)->buttons().at(1);
    ASSERT_EQ(no->text(), kNo);
    no->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  Click(s.control(Window::MainForm, Control::Command2));
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(s.host.isOpen(Window::MainForm)) << "Enter on the focused No must answer No";
}

TEST_F(Keys, EnterInThePasswordBoxResolvesOnceAndEnterOnTheFocusedOkToo) {
  startRun(Control::Command1);
  const auto typeWrong = [this] {
    auto* text1 = s.get<QLineEdit>(Window::PasswdForm, Control::Text1);
    text1->setFocus(Qt::TabFocusReason);
    Type(text1, QStringLiteral("wrong"));
    return text1;
  };
  // Enter is answered before the key press returns; a dialog still open
  // afterwards ignored it.
  const auto closeIfIgnored = [this] {
    if (!s.host.isOpen(Window::PasswdForm)) return;
    ADD_FAILURE() << "Enter did nothing";
    s.form(Window::PasswdForm)->window().close();
  };
  const QString notFound = QString::fromUtf16(u"見つかりません。");
  script
      .expect(QString::fromUtf16(u"パスワード入力"),
              [&](QWidget*) {
                QTest::keyClick(typeWrong(), Qt::Key_Return);
                closeIfIgnored();
              })
      .message(QString::fromUtf16(u"パスワード"), notFound, QStringLiteral("OK"));
  PressKey(s, Window::MainForm, Qt::Key_F1);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(script.seen().size(), 3u) << "one Enter, one answer";

  script
      .expect(QString::fromUtf16(u"パスワード入力"),
              [&](QWidget*) {
                typeWrong();
                auto* ok = s.get<QPushButton>(Window::PasswdForm, Control::Command1);
                ok->setFocus(Qt::TabFocusReason);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                closeIfIgnored();
              })
      .message(QString::fromUtf16(u"パスワード"), notFound, QStringLiteral("OK"));
  PressKey(s, Window::MainForm, Qt::Key_F1);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(script.seen().size(), 5u);
  EXPECT_FALSE(s.host.isOpen(Window::PasswdForm));
}

}  // namespace
}  // namespace zelmora::forms::test
