// Every window as built, before the game fills it in, against its layout:
// caption, frame buttons, client size, and each control's kind, place, text,
// colours and font.
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include "widgets/PictureBox.h"
#include "TestSupport.h"
#include "widgets/TileButton.h"

namespace zelmora::forms::test {
namespace {

// Each test writes one window down as a Layout table and hands it to CheckLayout, which builds
// that window on a module, host and game of its own, so no state passes between tests. The window
// is never shown and its timers get no chance to fire, so what is compared is the state
// construction leaves behind. CheckLayout goes from the window itself to the controls, then the
// timers, menu titles and menu entries, and finds each of them through the form's control lookup.
// Fields left out of a row mostly mean "not checked", but a few defaults are real demands, such as
// a visible control or an empty shortcut. The last test stands apart: it types into the password
// box and compares its text with what it displays.
struct Look {
  Rgb text;
  std::optional<Rgb> background;  // none: transparent
  bool border;
  Qt::Alignment alignment;
};

// Rows are filled by position, so a field added in the middle shifts the values of every row
// below. That is also why rows with a picture spell out nullptr, 9, false and std::nullopt first.
struct Item {
  Control control;
  int index;
  const char* kind;
  // As QWidget::geometry gives it: relative to the parent widget, not to the screen.
  QRect place;
  // nullptr skips the font check too, while u"" demands that the control is empty.
  const char16_t* text = nullptr;  // nullptr: not checked
  // Like bold, read only when text is given.
  qreal pointSize = 9;
  bool bold = false;
  std::optional<Look> look = std::nullopt;
  const char* picture = nullptr;
  // True by default, so a control that starts hidden fails unless its row says so.
  bool visible = true;
};

struct TimerItem {
  Control control;
  int interval;
  bool running;
};

// For a separator neither text nor key is looked at, so text may be nullptr.
struct MenuItem {
  Control control;  // Control::Form for a separator
  const char16_t* text;
  // 0 is a demand as well: the entry must have no shortcut at all.
  int key = 0;
};

struct Layout {
  Window window;
  const char16_t* caption;
  QSize client;
  // None means not checked here, unlike in Look, where none demands that the control does not fill
  // its background.
  std::optional<Rgb> background;
  bool minimizeButton;
  std::vector<Item> items;
  std::vector<TimerItem> timers = {};
  // Each list must be complete and in order, separators included, as the number of entries is
  // compared too.
  std::vector<std::pair<Control, std::vector<MenuItem>>> menus = {};
  std::vector<std::pair<Control, const char16_t*>> menuTitles = {};
};

constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The value is read as 0xRRGGBB and made opaque: 0x8080FF gives red 128, green 128, blue 255. The
// top byte is ignored, so the tables need no alpha to equal a palette colour.
QColor Colour(Rgb rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

void CheckFont(QWidget* widget, qreal pointSize, bool bold, const std::string& where) {
  // QFontInfo tells which font was really matched, so a substitute for a missing font fails here.
  // Size and weight are read from the requested font instead.
  const QFontInfo info(widget->font());
  EXPECT_EQ(info.family(), QStringLiteral("IPAPGothic")) << where;
  EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), pointSize) << where;
  EXPECT_EQ(widget->font().bold(), bold) << where;
}

// A failed ASSERT leaves this function at once, so one missing control hides the results of all
// rows after it, while a failed EXPECT lets the comparison go on.
void CheckLayout(const Layout& layout) {
  Module1 module;
  QtFormHost host;
  Game game(module, host);
  GameForms forms(game);
  host.attach(forms, game);
  // Declared last, so the form is destroyed first, while the game and host it was built with still
  // exist.
  std::unique_ptr<FormBase> form(CreateForm(layout.window, game, nullptr));
  ASSERT_NE(form, nullptr);
  QWidget& window = form->window();
  // A window that has not been shown may not have been laid out yet. Activating the layout applies
  // it now, so that the sizes below are the final ones.
  if (window.layout()) window.layout()->activate();

  EXPECT_EQ(window.windowTitle(), Str(layout.caption));
  EXPECT_EQ(form->client().size(), layout.client);
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window must not be resizable";
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(bool(window.windowFlags() & Qt::WindowMinimizeButtonHint), layout.minimizeButton);
  if (layout.background) {
    // A child widget paints its palette's Window colour only when it fills its background, so the
    // colour alone would prove nothing.
    EXPECT_TRUE(form->client().autoFillBackground());
    EXPECT_EQ(form->client().palette().color(QPalette::Window), Colour(*layout.background));
  }

  for (const Item& item : layout.items) {
    // Names the row in each failure, as kind, number of the control and index in brackets, such as
    // "QLabel 7(0)" for a control numbered 7.
    const std::string where = std::string(item.kind) + " " + std::to_string(static_cast<int>(item.control)) + "(" +
                              std::to_string(item.index) + ")";
    // The lookup also serves timers, actions and menus, so the cast gives null both for a control
    // that is missing and for one that is no widget.
    auto* widget = qobject_cast<QWidget*>(form->control(item.control, item.index));
    ASSERT_NE(widget, nullptr) << where;
    // Matches the class name in the meta-object, namespace included, and accepts subclasses: a
    // "QPushButton" row passes for anything derived from it.
    EXPECT_TRUE(widget->inherits(item.kind)) << where << " is a " << widget->metaObject()->className();
    EXPECT_EQ(widget->geometry(), item.place) << where;
    // isHidden rather than isVisible, as a child of a window not yet shown is never visible, even
    // when nothing hid it.
    EXPECT_EQ(!widget->isHidden(), item.visible) << where;
    if (item.text) {
      QString shown;
      // At most one of these casts fits a widget. If none does, shown stays null, which compares
      // equal to u"".
      if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown = button->text();
      if (auto* group = qobject_cast<QGroupBox*>(widget)) shown = group->title();
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown = edit->text();
      if (auto* combo = qobject_cast<QComboBox*>(widget)) shown = combo->currentText();
      EXPECT_EQ(shown, Str(item.text)) << where;
      CheckFont(widget, item.pointSize, item.bold, where);
      if (auto* label = qobject_cast<QLabel*>(widget); label && !shown.isEmpty()) {
        // Nothing the layout means to show may be cut off by our font.
        const QFontMetrics metrics(label->font());
        // Measured against contentsRect, so a frame takes its share of the room. The title of
        // StartForm has seven letters in 273 pixels, which leaves at most 39 pixels for each.
        EXPECT_LE(metrics.horizontalAdvance(shown), label->contentsRect().width()) << where;
        // The tight rectangle covers only the ink, so a label may be lower than the font's full
        // line height as long as the glyphs themselves fit.
        EXPECT_LE(metrics.tightBoundingRect(shown).height(), label->contentsRect().height()) << where;
      }
    }
    if (item.look) {
      const Look& look = *item.look;
      const QPalette palette = widget->palette();
      // A line edit draws its text and ground with the Text and Base roles, the other widgets with
      // WindowText and Window.
      const QPalette::ColorRole textRole = qobject_cast<QLineEdit*>(widget) ? QPalette::Text : QPalette::WindowText;
      EXPECT_EQ(palette.color(textRole), Colour(look.text)) << where;
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // A line edit's row must give a background, as it is dereferenced without asking.
        EXPECT_EQ(palette.color(QPalette::Base), Colour(*look.background)) << where;
        // Only the horizontal part counts for a line edit; labels below must match in full.
        EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, look.alignment & Qt::AlignHorizontal_Mask) << where;
      } else {
        // Works both ways: a row without a background fails if the widget fills one.
        EXPECT_EQ(widget->autoFillBackground(), look.background.has_value()) << where;
        if (look.background) {
          EXPECT_EQ(palette.color(QPalette::Window), Colour(*look.background)) << where;
        }
      }
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        EXPECT_EQ(label->alignment(), look.alignment) << where;
        EXPECT_EQ(label->frameShape() != QFrame::NoFrame, look.border) << where;
      }
    }
    if (item.picture) {
      auto* box = qobject_cast<PictureBox*>(widget);
      ASSERT_NE(box, nullptr) << where;
      EXPECT_EQ(box->pictureName(), QString::fromLatin1(item.picture)) << where;
    }
  }

  for (const TimerItem& timer : layout.timers) {
    auto* t = qobject_cast<QTimer*>(form->control(timer.control));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->interval(), timer.interval);
    // No events have run since the form was built, so true means that building it started the
    // timer.
    EXPECT_EQ(t->isActive(), timer.running);
  }

  for (const auto& [control, title] : layout.menuTitles) {
    auto* menu = qobject_cast<QMenu*>(form->control(control));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), Str(title));
  }
  for (const auto& [control, entries] : layout.menus) {
    auto* menu = qobject_cast<QMenu*>(form->control(control));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // Must stop here on a mismatch, as the loop uses the same k for both lists and would run past
    // the end of the shorter one.
    ASSERT_EQ(static_cast<std::size_t>(actions.size()), entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
      QAction* action = actions[static_cast<qsizetype>(k)];
      const MenuItem& entry = entries[k];
      if (entry.control == Control::Form) {
        EXPECT_TRUE(action->isSeparator()) << k;
        continue;
      }
      // Compares the pointers, so the entry at this position must be the very action the form
      // returns for that control.
      EXPECT_EQ(form->control(entry.control), action) << k;
      EXPECT_EQ(action->text(), Str(entry.text)) << k;
      EXPECT_EQ(action->shortcut(), entry.key ? QKeySequence(entry.key) : QKeySequence()) << k;
    }
  }
}

QRect Px(int x, int y, int w, int h) { return {x, y, w, h}; }

const Look kCounter{0xFFFFFF, 0x000000, true, kCentre};

// Controls may run past the client's edge: Image1 is 300 wide in a client of 271, and its full
// geometry is compared, not the part in sight.
TEST(Layout, StartForm) {
  CheckLayout({Window::StartForm,
               u"Zelmora",
               {271, 98},
               0xFFFFC0,
               true,
               {
                   {Control::Label1, 0, "QLabel", Px(0, 1, 273, 41), u"Ｚｅｌｍｏｒａ", 27.75, true,
                    Look{0x8080FF, 0x000000, false, kCentre}},
                   {Control::Image1, 1, "zelmora::forms::PictureBox", Px(0, 43, 300, 10), nullptr, 9, false,
                    std::nullopt, "banner"},
                   {Control::Command1, 0, "QPushButton", Px(24, 64, 97, 25), u"ゲームスタート"},
                   {Control::Command2, 0, "QPushButton", Px(152, 64, 97, 25), u"ＩＱ診断モード"},
               },
               {{Control::Timer2, 100, true}},
               {{Control::mnuMenu,
                 {{Control::mnuStart, u"ゲームスタート(&S)"},
                  {Control::mnuIq, u"ＩＱ診断モード"},
                  {Control::Form, nullptr},
                  {Control::mnuEnd, u"終了(&X)"}}}},
               {{Control::mnuMenu, u"メニュー(&M)"}}});
}

// The three Img boxes count as visible but lie out of sight, as they start at y 256 and the client
// is only 250 high.
TEST(Layout, MainForm) {
  std::vector<Item> items = {
      {Control::Label1, 0, "QLabel", Px(24, 8, 121, 25), u"", 14.25, true, kCounter},
      {Control::Label2, 0, "QLabel", Px(152, 8, 33, 25), u"", 14.25, true, kCounter},
      {Control::Command2, 0, "QPushButton", Px(24, 216, 65, 25), u"ギブアップ"},
      {Control::Command3, 0, "QPushButton", Px(96, 216, 89, 25), u"やり直し"},
      {Control::ImgBlue, 0, "zelmora::forms::PictureBox", Px(32, 256, 33, 33), nullptr, 9, false, std::nullopt,
       "tile_blue"},
      {Control::ImgRed, 0, "zelmora::forms::PictureBox", Px(80, 256, 33, 33), nullptr, 9, false, std::nullopt,
       "tile_red"},
      {Control::ImgPurple, 0, "zelmora::forms::PictureBox", Px(128, 256, 33, 33), nullptr, 9, false, std::nullopt,
       "tile_purple"},
  };
  for (int i = 0; i < 25; ++i) {
    // The board is numbered down each column: i = 7 is column 1, row 2, so it sits at x 56, y 104.
    // The step of 32 is one less than the size of 33, so neighbours share a line of pixels.
    const QRect place = Px(24 + 32 * (i / 5), 40 + 32 * (i % 5), 33, 33);
    items.push_back({Control::Command1, i, "zelmora::forms::TileButton", place});
    // Each picture lies exactly over its tile and starts hidden, ready to take its place.
    items.push_back({Control::Image1, i, "zelmora::forms::PictureBox", place, nullptr, 9, false, std::nullopt,
                     "tile_blue", false});
  }
  CheckLayout({Window::MainForm,
               u"Zelmora",
               {207, 250},
               0x008000,
               true,
               items,
               {{Control::Timer1, 150, false}},
               {{Control::mnuMenu,
                 {{Control::mnuRestart, u"続きからはじめる", Qt::Key_F1},
                  {Control::mnuStage, u"ステージ情報", Qt::Key_F2},
                  {Control::Form, nullptr},
                  {Control::mnuOption, u"オプション", Qt::Key_F4},
                  {Control::Form, nullptr},
                  {Control::mnuEnd, u"終了(&X)"}}},
                {Control::mnuHelp,
                 {{Control::hgd, u"トピックの検索(&Ｔ)"}, {Control::Form, nullptr}, {Control::mnuVar, u"バージョン情報(&A)"}}}},
               {{Control::mnuMenu, u"メニュー(&M)"}, {Control::mnuHelp, u"ヘルプ(&H)"}}});
}

TEST(Layout, JyouhouForm) {
  // The captions differ in width but end on one line, 24 + 81 = 8 + 97 = 105, so right alignment
  // lines up their colons. Label4's indices do not run from top to bottom: the second row is index
  // 4.
  const Look caption{0xFFFFFF, std::nullopt, false, kRight};
  const Look value{0xFFFFFF, std::nullopt, false, kLeft};
  CheckLayout({Window::JyouhouForm,
               u"ステージ情報",
               {212, 177},
               0x000080,
               false,
               {
                   {Control::Label4, 0, "QLabel", Px(24, 16, 81, 17), u"ステージ ：", 11.25, false, caption},
                   {Control::Label1, 0, "QLabel", Px(120, 16, 89, 17), u"", 11.25, false, value},
                   {Control::Label4, 4, "QLabel", Px(24, 40, 81, 17), u"難易度 ：", 11.25, false, caption},
                   {Control::Label6, 0, "QLabel", Px(120, 40, 89, 17), u"", 11.25, false, value},
                   {Control::Label4, 1, "QLabel", Px(8, 64, 97, 17), u"最小カウント ：", 11.25, false, caption},
                   {Control::Label2, 0, "QLabel", Px(120, 64, 89, 17), u"", 11.25, false, value},
                   {Control::Label4, 2, "QLabel", Px(24, 88, 81, 17), u"クリア条件 ：", 11.25, false, caption},
                   {Control::Label3, 0, "QLabel", Px(120, 88, 89, 17), u"", 11.25, false, value},
                   {Control::Label4, 3, "QLabel", Px(8, 112, 97, 17), u"パスワード：", 11.25, false, caption},
                   {Control::Label5, 0, "QLabel", Px(120, 112, 89, 17), u"", 11.25, false, value},
                   {Control::Command1, 0, "QPushButton", Px(48, 144, 121, 25), u"&OK"},
               }});
}

// For the group box only the colours of the Look are compared; its border and alignment are read
// by no check. Which option is chosen is not checked either.
TEST(Layout, OptionForm) {
  CheckLayout({Window::OptionForm,
               u"オプション設定",
               {293, 97},
               0xC0C0C0,
               false,
               {
                   {Control::Frame1, 0, "QGroupBox", Px(8, 8, 273, 49), u"難易度", 9, false,
                    Look{0x000000, 0xC0C0C0, false, kLeft}},
                   {Control::Option1, 0, "QRadioButton", Px(16, 16, 73, 25), u"難易度１"},
                   {Control::Option1, 1, "QRadioButton", Px(96, 16, 65, 25), u"難易度２"},
                   {Control::Option1, 2, "QRadioButton", Px(176, 16, 73, 25), u"難易度３"},
                   {Control::Command1, 0, "QPushButton", Px(184, 64, 89, 25), u"&OK"},
               }});
}

TEST(Layout, PasswdForm) {
  CheckLayout({Window::PasswdForm,
               u"パスワード入力",
               {308, 77},
               0x0000FF,
               false,
               {
                   {Control::Label1, 0, "QLabel", Px(8, 16, 105, 25), u"パスワード：", 14.25, true,
                    Look{0xFFFFFF, std::nullopt, false, kLeft}},
                   {Control::Text1, 0, "zelmora::forms::PasswordEdit", Px(112, 16, 177, 25), u"", 14.25, false,
                    Look{0xFFFFFF, 0x000000, false, kLeft}},
                   {Control::Command1, 0, "QPushButton", Px(192, 48, 97, 25), u"&OK"},
               }});
}

TEST(Layout, SelectForm) {
  CheckLayout({Window::SelectForm,
               u"ステージセレクト",
               {262, 90},
               0xFFFFC0,
               false,
               {
                   {Control::Label1, 0, "QLabel", Px(16, 8, 233, 25), u"遊びたいステージを選んでください。", 12, false,
                    Look{0xFFFFFF, 0x000000, true, kCentre}},
                   {Control::combo1, 0, "QComboBox", Px(24, 48, 113, 24), u"", 12},
                   {Control::Command1, 0, "QPushButton", Px(144, 48, 97, 25), u"&OK"},
               }});
}

// Both labels are empty as built, so the check that text fits its label does not run for them.
TEST(Layout, PassForm) {
  CheckLayout({Window::PassForm,
               u"パスワード",
               {270, 106},
               0x000000,
               false,
               {
                   {Control::Label2, 0, "QLabel", Px(0, 0, 273, 25), u"", 14.25, true,
                    Look{0x000000, 0xFFFFFF, true, kCentre}},
                   {Control::Label1, 0, "QLabel", Px(16, 40, 241, 25), u"", 14.25, true,
                    Look{0xFFFFFF, std::nullopt, false, kCentre}},
                   {Control::Command1, 0, "QPushButton", Px(168, 72, 89, 25), u"&OK"},
               }});
}

// Only Timer2 may run as built; Timer1 has its interval set but must stand still.
TEST(Layout, IQForm) {
  CheckLayout({Window::IQForm,
               u"IQ診断結果",
               {275, 184},
               0x008000,
               false,
               {
                   {Control::Label2, 0, "QLabel", Px(5, 5, 265, 41), u"あなたの ＩＱ は ････", 21.75, false,
                    Look{0xFFFFFF, 0x000000, true, kCentre}},
                   {Control::Label1, 0, "QLabel", Px(64, 64, 145, 81), u"0", 60, false,
                    Look{0xFFFFC0, std::nullopt, false, kCentre}},
                   {Control::Command1, 0, "QPushButton", Px(40, 152, 193, 25), u"&OK"},
               },
               {{Control::Timer2, 50, true}, {Control::Timer1, 150, false}}});
}

// The only window whose background is left unchecked. Frame1 has no text in its row, so only its
// kind, place and visibility are compared.
TEST(Layout, About) {
  CheckLayout({Window::About,
               u"バージョン情報",
               {225, 127},
               std::nullopt,
               false,
               {
                   {Control::Frame1, 0, "QFrame", Px(0, 0, 225, 89)},
                   {Control::Image1, 0, "zelmora::forms::PictureBox", Px(16, 16, 32, 32), nullptr, 9, false,
                    std::nullopt, "icon"},
                   {Control::Label1, 0, "QLabel", Px(80, 16, 113, 17), u"ＺＥＬＭＯＲＡ"},
                   {Control::Label2, 0, "QLabel", Px(80, 40, 113, 25), u"Version 1.00"},
                   {Control::Label3, 0, "QLabel", Px(8, 64, 209, 17), u"Zelmora Project"},
                   {Control::Command1, 0, "QPushButton", Px(72, 96, 81, 25), u"&OK"},
               }});
}

TEST(Layout, PasswordBoxShowsStarsForEveryCharacter) {
  Module1 module;
  QtFormHost host;
  Game game(module, host);
  std::unique_ptr<FormBase> form(CreateForm(Window::PasswdForm, game, nullptr));
  auto* text1 = qobject_cast<QLineEdit*>(form->control(Control::Text1));
  ASSERT_NE(text1, nullptr);
  Type(text1, QString::fromUtf16(u"なしab"));
  // The box must keep the real text and mask only its display: two kana and two Latin letters give
  // four stars, one for each character whatever its width.
  EXPECT_EQ(text1->text(), QString::fromUtf16(u"なしab"));
  EXPECT_EQ(text1->displayText(), QStringLiteral("****"));
}

}  // namespace
}  // namespace zelmora::forms::test
