// What single controls show when the game fills them: the click counter at
// any count, the stage-select list as it drops down, and message boxes.
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace zelmora::forms::test {

const char* MessageName(const GameMessage& m);
void PrintTo(const GameMessage& m, std::ostream* os);

namespace {

// The box around the pixels of `image` inside `area` that are nearer to the
// text colour than to the background.
QRect InkOf(const QImage& image, const QRect& area, const QColor& background) {
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue());
      if (distance > 3 * 128) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

// The label's text is drawn whole: as wide as the same text drawn with room
// to spare, and clear of the edges of the label's box.
void ExpectWholeText(QLabel* label, const QColor& background, const std::string& where) {
  const QImage shown = label->grab().toImage();
  const QRect room = label->contentsRect();
  const QRect ink = InkOf(shown, room, background);
  ASSERT_FALSE(ink.isEmpty()) << where;

  QImage spare(room.width() * 4, room.height() * 2, QImage::Format_RGB32);
  spare.fill(background);
  {
    QPainter painter(&spare);
    painter.setFont(label->font());
    painter.setPen(label->palette().color(QPalette::WindowText));
    painter.drawText(spare.rect(), Qt::AlignCenter, label->text());
  }
  const QRect whole = InkOf(spare, spare.rect(), background);
  EXPECT_NEAR(ink.width(), whole.width(), 1) << where << ": part of the text is cut off";
  EXPECT_NEAR(ink.height(), whole.height(), 1) << where << ": part of the text is cut off";
  EXPECT_GT(ink.left(), room.left()) << where;
  EXPECT_LT(ink.right(), room.right()) << where << " ink " << ink.left() << ".." << ink.right() << " room " << room.left() << ".." << room.right();
  EXPECT_GT(ink.top(), room.top()) << where;
  EXPECT_LT(ink.bottom(), room.bottom()) << where;
}

TEST(ClickCounter, ShowsEveryCountInFullInsideItsBox) {
  ShownForm main(Window::MainForm);
  auto* label = main.get<QLabel>(Control::Label2);
  ASSERT_NE(label, nullptr);
  const QRect box = label->geometry();
  for (int count : {0, 7, 10, 99, 100, 999, 1000, 9999, 10000, 32767}) {
    main.form().setControlText(Control::Label2, 0, QString::number(count));
    EXPECT_EQ(label->geometry(), box) << "the counter keeps the box of the layout";
    ExpectWholeText(label, Qt::black, std::to_string(count));
  }
  // Back at a short count, the counter is drawn as the layout made it.
  main.form().setControlText(Control::Label2, 0, QStringLiteral("5"));
  EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 14.25);
}

TEST(StageSelect, TheListDropsDownWithEightRowsAndScrolls) {
  ShownForm select(Window::SelectForm);
  ASSERT_TRUE(select.active());
  QStringList stages;
  for (int n = 1; n <= 35; ++n) stages.append(QString::number(n));
  select.form().setControlItems(Control::combo1, 0, stages);
  auto* combo = select.get<QComboBox>(Control::combo1);
  ASSERT_NE(combo, nullptr);

  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
  int rows = 0;
  for (int n = 0; n < combo->count(); ++n) {
    if (list->viewport()->rect().contains(list->visualRect(combo->model()->index(n, 0)))) ++rows;
  }
  EXPECT_EQ(rows, 8);
  EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the other stages are reached by scrolling";
  const QRect popup = list->window()->geometry();
  EXPECT_GE(popup.top(), combo->mapToGlobal(QPoint(0, combo->height())).y() - 1) << "the list drops down below the box";
  combo->hidePopup();
}

class MessageBoxes : public testing::TestWithParam<GameMessage> {};

TEST_P(MessageBoxes, AreWideEnoughForTheirTitleAndCentreTheirText) {
  const GameMessage& c = GetParam();
  Module1 module;
  QtFormHost host;
  Game game(module, host);
  GameForms forms(game);
  host.attach(forms, game);
  ModalScript script;
  const QString button = c.buttons == MsgButtons::YesNo ? kNo : QStringLiteral("OK");
  script.expect(Str(c.title), [&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), Str(c.text));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);

    // A usual frame: the title in a bold face of the frame's font, with an
    // icon and three buttons of at least 20 pixels each beside it.
    QFont frameFont = QApplication::font("QMdiSubWindowTitleBar");
    frameFont.setBold(true);
    frameFont.setPointSizeF(std::max(frameFont.pointSizeF(), 10.0));
    EXPECT_GE(box->width(), QFontMetrics(frameFont).horizontalAdvance(Str(c.title)) + 4 * 20);

    // The text is centred between the box's edges.
    const QImage shown = box->grab().toImage();
    const int buttonsTop = box->buttons().first()->mapTo(box, QPoint(0, 0)).y();
    const QRect ink = InkOf(shown, QRect(0, 0, box->width(), buttonsTop), box->palette().color(QPalette::Window));
    ASSERT_FALSE(ink.isEmpty());
    const int left = ink.left();
    const int right = box->width() - 1 - ink.right();
    EXPECT_NEAR(left, right, 2) << "text off centre: " << left << " px on the left, " << right << " on the right";
    ClickButton(box, button);
  });
  host.messageBox(c.text, c.title, c.buttons);
  EXPECT_TRUE(script.finished());
}

INSTANTIATE_TEST_SUITE_P(OfTheGame, MessageBoxes, testing::ValuesIn(kGameMessages),
                         [](const testing::TestParamInfo<GameMessage>& param) {
                           // A box not named yet is named by its place in the table.
                           const char* name = MessageName(param.param);
                           return name != nullptr ? std::string(name) : "Message" + std::to_string(param.index);
                         });

}  // namespace

// The box's name in the test list, so the list reads the same at every run.
const char* MessageName(const GameMessage& m) {
  static const std::map<std::u16string_view, const char*> kNames = {
      {u"見つかりません。", "PasswordNotFound"},
      {u"ＩＱ診断結果発表！！", "IqResult"},
      {u"ちゃんと入力しろよっ！！", "NothingTyped"},
      {u"終了しますか？", "Quit"},
      {u"本当にギブアップしますか？", "GiveUp"},
      {u"おしいっ！!  クリック回数が多すぎます。", "TooManyClicks"},
      {u"おめでとう！！ 全てのステージをクリアしました。！！", "AllStagesCleared"},
  };
  const auto it = kNames.find(m.text);
  return it != kNames.end() ? it->second : nullptr;
}

void PrintTo(const GameMessage& m, std::ostream* os) {
  const char* name = MessageName(m);
  *os << (name != nullptr ? name : "a box not named in the test list");
}

}  // namespace zelmora::forms::test
