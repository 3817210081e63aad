// What a screen reader finds in the windows, read through Qt's accessibility
// interface: windows by their role and title, controls in reading order, the
// board as a table, captions tied to their values, and nothing hidden.
#include <algorithm>
#include <set>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "accessibility/Accessibility.h"
#include "BuildSettings.h"
#include "help/HelpWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/Mnemonics.h"
#include "widgets/PictureBox.h"
#include "widgets/Pictures.h"
#include "TestSupport.h"
#include "widgets/TileButton.h"

namespace zelmora::forms::test {
namespace {

// Every interface below `root`, as a screen reader walks the tree.
std::vector<QAccessibleInterface*> Tree(QAccessibleInterface* root) {
  // Depth first: a child comes before what lies below it, and siblings keep their order. Tests
  // that compare reading order depend on this. The root itself is left out, and a null root gives
  // an empty list.
  std::vector<QAccessibleInterface*> found;
  if (!root) return found;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    // A gap in the tree is reported and skipped, so one missing child does not crash the walk or
    // hide what follows it.
    if (!child) {
      ADD_FAILURE() << "child " << i << " of " << root->text(QAccessible::Name).toStdString() << " has no interface";
      continue;
    }
    // Child and index must agree in both directions, so each test that walks a tree also checks
    // this for every node it meets.
    EXPECT_EQ(root->indexOfChild(child), i);
    found.push_back(child);
    for (QAccessibleInterface* below : Tree(child)) found.push_back(below);
  }
  return found;
}

std::vector<QAccessibleInterface*> TreeOf(QWidget& window) {
  return Tree(QAccessible::queryAccessibleInterface(&window));
}

// Keeps the tree's order. An interface without an object, or with one of another class, casts to
// null and is left out. Where several interfaces share an object, it is listed once for each.
template <class T>
std::vector<T*> Objects(const std::vector<QAccessibleInterface*>& tree) {
  std::vector<T*> objects;
  for (QAccessibleInterface* iface : tree) {
    if (auto* object = qobject_cast<T*>(iface->object())) objects.push_back(object);
  }
  return objects;
}

// Expects the object to have an interface; the result of the query is used without a check.
QString Name(QObject* object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); }

class Accessibility : public WindowsTest {};

TEST_F(Accessibility, TheGameWindowNamesItsCounterAndHidesItsHiddenPictures) {
  startRun(Control::Command1);
  QWidget& main = s.form(Window::MainForm)->window();
  std::vector<QAccessibleInterface*> tree = TreeOf(main);
  // One button for each place of the 5 by 5 board.
  EXPECT_EQ(Objects<TileButton>(tree).size(), 25u);
  EXPECT_TRUE(Objects<PictureBox>(tree).empty()) << "the overlays are hidden in play and the holders never seen";

  auto* counter = s.get<QLabel>(Window::MainForm, Control::Label2);
  const std::vector<QLabel*> labels = Objects<QLabel>(tree);
  // Finding the label through the tree shows that a reader can reach it; asking for its name alone
  // would not.
  EXPECT_NE(std::find(labels.begin(), labels.end(), counter), labels.end());
  EXPECT_EQ(Name(counter), QString::fromUtf16(u"クリック回数 0"));
  // Index 12 is the middle of the board: row 12 % 5 = 2 and column 12 / 5 = 2, counted from 0. The
  // stage's caption must stay as it was while the counter moves on.
  Click(s.control(Window::MainForm, Control::Command1, 12));
  EXPECT_EQ(Name(counter), QString::fromUtf16(u"クリック回数 1"));
  EXPECT_EQ(Name(s.control(Window::MainForm, Control::Label1)), QString::fromUtf16(u"ステージ：1"));
}

TEST_F(Accessibility, TheReplayShowsItsOverlaysToAScreenReader) {
  startRun(Control::Command1);
  // A copy, so the solution used for the expectations does not change with the module while the
  // replay runs.
  const StageRecord stage = s.module.StageRec;
  // The answers are laid out before the key press below that opens the first dialog: the replay
  // code goes in first, then the question that follows is answered with yes.
  script
      .expect(QString::fromUtf16(u"パスワード入力"),
              [&](QWidget*) {
                auto* text1 = s.get<QLineEdit>(Window::PasswdForm, Control::Text1);
                Type(text1, Str(kReplayCode));
                QTest::keyClick(text1, Qt::Key_Return);
              })
      .expect(QStringLiteral("Zelmora"), [&](QWidget* box) { ClickButton(box, kYes); });
  // Looked at while the first move of the replay is marked.
  const int marked = stage.Solution[0];
  // The overlay has to exist, be visible and carry the purple picture. Visibility alone would not
  // do, since the whole board of overlays shows during the replay.
  const auto markedShown = [&] {
    auto* overlay = s.get<PictureBox>(Window::MainForm, Control::Image1, marked);
    return overlay && overlay->isVisible() && overlay->pictureName() == PictureName(Picture::Purple);
  };
  // Without this flag the test would pass if the replay never reached the marked move, as none of
  // the checks below would have run.
  bool looked = false;
  When duringReplay(markedShown, [&] {
    const std::vector<QAccessibleInterface*> tree = TreeOf(s.form(Window::MainForm)->window());
    // Tiles and overlays change places: in play the tree holds 25 tiles and no picture, here 25
    // pictures and no tile.
    EXPECT_TRUE(Objects<TileButton>(tree).empty());
    const std::vector<PictureBox*> overlays = Objects<PictureBox>(tree);
    EXPECT_EQ(overlays.size(), 25u);
    // Tiles are numbered down the columns, so the remainder by 5 gives the row and the quotient
    // the column. Tile 7 is row 3, column 2 when counted from 1.
    EXPECT_EQ(Name(s.control(Window::MainForm, Control::Image1, marked)),
              QStringLiteral("%1行目 %2列目 ").arg(marked % 5 + 1).arg(marked / 5 + 1) + QString::fromUtf16(u"紫"));
    // The pictures take the tiles' places in the board's table.
    QAccessibleInterface* cell =
        QAccessible::queryAccessibleInterface(s.control(Window::MainForm, Control::Image1, marked));
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), marked % 5);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), marked / 5);
    // Set after the assertions, so a fatal failure above also leaves it false. That failure would
    // leave the window open as well, because the close comes last.
    looked = true;
    s.form(Window::MainForm)->window().close();
  });
  // Starts the whole sequence; everything prepared above has to be in place before it.
  PressKey(s, Window::MainForm, Qt::Key_F1);
  EXPECT_TRUE(looked);
  ResetEventLoops();
}

TEST_F(Accessibility, ThePasswordBoxIsNamedByItsCaptionAndKeepsItsSecret) {
  startRun(Control::Command1);
  script.expect(QString::fromUtf16(u"パスワード入力"), [&](QWidget* dialog) {
    auto* text1 = s.get<QLineEdit>(Window::PasswdForm, Control::Text1);
    auto* caption = s.get<QLabel>(Window::PasswdForm, Control::Label1);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(text1);
    EXPECT_EQ(box->text(QAccessible::Name), QString::fromUtf16(u"パスワード："));
    bool labelled = false;
    // The relation is checked in addition to the name, because a box could carry the right name
    // without being tied to the caption that shows it.
    for (const auto& [other, relation] : box->relations(QAccessible::Label)) {
      if (other->object() == caption) labelled = true;
    }
    EXPECT_TRUE(labelled) << "the caption is the box's label";
    Type(text1, QStringLiteral("abc"));
    // The name and the value are separate texts: the value gives the length of what was typed,
    // three stars for "abc", and not its letters.
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("***"));
    const std::vector<QLineEdit*> edits = Objects<QLineEdit>(TreeOf(*dialog));
    // Exactly one edit box in the dialog's tree, so no second one offers the text a reader should
    // not get.
    EXPECT_EQ(edits.size(), 1u);
    dialog->close();
  });
  PressKey(s, Window::MainForm, Qt::Key_F1);
  // Proves that the dialog did appear and that the checks in the callback ran.
  EXPECT_TRUE(script.finished());
}

TEST(AccessibilityOfTheStageSelect, TheListIsNamed) {
  ShownForm select(Window::SelectForm);
  auto* combo = select.get<QComboBox>(Control::combo1);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Name(combo), QString::fromUtf16(u"ステージ"));
  const std::vector<QComboBox*> lists = Objects<QComboBox>(TreeOf(select.window()));
  // The list counts once in the window's tree, so it is not announced as two controls.
  EXPECT_EQ(lists.size(), 1u);
}

// The list describes itself by the stage chosen, which a reader says as
// the choice moves in the closed list; nothing while none is chosen.
TEST(AccessibilityOfTheStageSelect, TheListDescribesTheStageChosen) {
  ShownForm select(Window::SelectForm);
  auto* combo = select.get<QComboBox>(Control::combo1);
  ASSERT_NE(combo, nullptr);
  // The test supplies its own entries, as the form is shown here without a game running.
  combo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(combo);
  // Goes forward by two and then back by one, so a description that merely counts changes would
  // not match.
  for (const int index : {0, 2, 1}) {
    combo->setCurrentIndex(index);
    EXPECT_EQ(list->text(QAccessible::Description), combo->itemText(index)) << index;
  }
  // QComboBox uses -1 for no selection.
  combo->setCurrentIndex(-1);
  EXPECT_TRUE(list->text(QAccessible::Description).isEmpty());
}

// A prompt that names the control taking the focus (the password entry,
// the stage list) labels that control, and is in its dialog's description
// too: a reader that presents the dialog as it opens may never present the
// focus within it (Orca 48 moves its focus there silently when the key that
// opened the dialog is handled after the dialog has appeared).
TEST(AccessibilityOfTheDialogs, APromptLabelsItsControlAndDescribesItsDialog) {
  // Both cases go through the same two checks: the label relation on the control, then the
  // description of the window around it.
  const struct {
    Window window;
    Control control;
    const char16_t* prompt;
  } cases[] = {
      {Window::PasswdForm, Control::Text1, u"パスワード："},
      {Window::SelectForm, Control::combo1, u"遊びたいステージを選んでください。"},
  };
  for (const auto& c : cases) {
    ShownForm shown(c.window);
    QWidget* control = shown.get<QWidget>(c.control);
    ASSERT_NE(control, nullptr);
    bool labelled = false;
    for (const auto& [other, relation] : QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label)) {
      // Compares by the label's name, not by its object, so the case needs just the prompt's text.
      labelled = labelled || other->text(QAccessible::Name) == QString::fromUtf16(c.prompt);
    }
    EXPECT_TRUE(labelled) << QString::fromUtf16(c.prompt).toStdString();
    // Asks for the prompt within the description, which may hold more than that.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&shown.window())
                     ->text(QAccessible::Description)
                     .contains(QString::fromUtf16(c.prompt)))
        << QString::fromUtf16(c.prompt).toStdString();
  }
}

// The windows the application lists, as a reader finds them.
std::set<QObject*> ShownWindows() {
  // A set, so comparisons do not depend on the order in which the application lists its windows.
  std::set<QObject*> windows;
  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
  for (int i = 0; i < app->childCount(); ++i) windows.insert(app->child(i)->object());
  return windows;
}

TEST_F(Accessibility, AClosedWindowLeavesTheTreeAndIsDestroyed) {
  // QPointer turns null when the widget is destroyed, which lets the test tell a closed window
  // from a deleted one.
  QPointer<QWidget> title = &s.form(Window::StartForm)->window();
  EXPECT_EQ(ShownWindows(), std::set<QObject*>{title.data()});
  std::set<QObject*> underTheFirstDialog;
  // Filled inside the callback, because the dialog's address is known only while it is open, and
  // compared after the click has returned.
  std::set<QObject*> expected;
  script.expect(kInfo, [&](QWidget* dialog) {
    underTheFirstDialog = ShownWindows();
    expected = {&s.form(Window::MainForm)->window(), dialog};
    // Presses the dialog's own button, which ends it and lets the script finish.
    Click(s.control(Window::JyouhouForm, Control::Command1));
  });
  Click(s.control(Window::StartForm, Control::Command1));
  ASSERT_TRUE(script.finished());
  EXPECT_EQ(underTheFirstDialog, expected) << "the title window is closed under the first stage information";
  // Being gone from the tree and being destroyed are separate steps; the second may need the event
  // loop to run, hence the wait.
  EXPECT_TRUE(WaitFor([&] { return title.isNull(); })) << "the closed title window is never destroyed";
  EXPECT_EQ(ShownWindows(), std::set<QObject*>{&s.form(Window::MainForm)->window()});
}

// Each window: its role and title, its children in reading order, and the
// focus moving through its controls in that same order.
struct WindowCase {
  // Used as the test's name suffix, so it must be unique and made of letters and digits.
  const char* name;
  Window window;
  QAccessible::Role role;
};
class ReadWindow : public testing::TestWithParam<WindowCase> {};

// Where each child starts, in reading order: no child starts above the one
// before it, nor left of it on the same line.
void ExpectReadingOrder(QAccessibleInterface* node) {
  // Compares neighbours under one parent. Two children with the same top count as one line, where
  // the left edge decides; an equal position passes. The order within each child is checked by the
  // recursion at the end.
  for (int i = 1; i < node->childCount(); ++i) {
    const QRect before = node->child(i - 1)->rect();
    const QRect after = node->child(i)->rect();
    EXPECT_TRUE(before.top() < after.top() || (before.top() == after.top() && before.left() <= after.left()))
        << after.top() << "," << after.left() << " \"" << node->child(i)->text(QAccessible::Name).toStdString()
        << "\" is read after " << before.top() << "," << before.left() << " \""
        << node->child(i - 1)->text(QAccessible::Name).toStdString() << "\"";
  }
  for (int i = 0; i < node->childCount(); ++i) ExpectReadingOrder(node->child(i));
}

// Tests a bit of the focus policy, so a control that takes focus by click alone is left out, as
// are hidden and disabled ones.
bool TakesTabFocus(const QWidget* widget) {
  return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

TEST_P(ReadWindow, IsNamedByItsTitleAndReadsAsItsFocusMoves) {
  ShownForm shown(GetParam().window);
  QWidget& window = shown.window();
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
  EXPECT_EQ(root->role(), GetParam().role);
  EXPECT_FALSE(window.windowTitle().isEmpty());
  EXPECT_EQ(root->text(QAccessible::Name), window.windowTitle());
  ExpectReadingOrder(root);

  // Gathers the focusable controls in the order of the tree, to be compared with the order in
  // which Tab reaches them.
  std::vector<QWidget*> read;
  for (QAccessibleInterface* iface : TreeOf(window)) {
    auto* widget = qobject_cast<QWidget*>(iface->object());
    // Objects that are not widgets, such as menu actions, cast to null and drop out. The search
    // keeps a widget from being listed twice when more than one interface leads to it.
    if (widget && TakesTabFocus(widget) && std::find(read.begin(), read.end(), widget) == read.end()) {
      read.push_back(widget);
    }
  }
  // Has to stop the test here, as the front element is used next.
  ASSERT_FALSE(read.empty());
  std::vector<QWidget*> tabbed{read.front()};
  // Qt's focus chain is a ring, so following it from the first control read comes back to that
  // control and ends the loop. Starting there makes both lists begin alike, whichever control has
  // the focus now.
  for (QWidget* next = read.front()->nextInFocusChain(); next != read.front(); next = next->nextInFocusChain()) {
    // The window check keeps out widgets that belong to another top-level window, such as a popup.
    if (TakesTabFocus(next) && next->window() == &window) tabbed.push_back(next);
  }
  std::vector<QString> readNames;
  std::vector<QString> tabbedNames;
  for (QWidget* widget : read) readNames.push_back(Name(widget));
  for (QWidget* widget : tabbed) tabbedNames.push_back(Name(widget));
  // Names make a failure readable, but two controls with the same name could change places
  // unnoticed.
  EXPECT_EQ(readNames, tabbedNames);
}

// The title and the game are plain windows, the others dialogs; the role decides how a reader
// introduces them.
INSTANTIATE_TEST_SUITE_P(OfTheGame, ReadWindow,
                         testing::Values(WindowCase{"StartForm", Window::StartForm, QAccessible::Window},
                                         WindowCase{"MainForm", Window::MainForm, QAccessible::Window},
                                         WindowCase{"JyouhouForm", Window::JyouhouForm, QAccessible::Dialog},
                                         WindowCase{"OptionForm", Window::OptionForm, QAccessible::Dialog},
                                         WindowCase{"PasswdForm", Window::PasswdForm, QAccessible::Dialog},
                                         WindowCase{"SelectForm", Window::SelectForm, QAccessible::Dialog},
                                         WindowCase{"PassForm", Window::PassForm, QAccessible::Dialog},
                                         WindowCase{"About", Window::About, QAccessible::Dialog},
                                         WindowCase{"IQForm", Window::IQForm, QAccessible::Dialog}),
                         [](const testing::TestParamInfo<WindowCase>& shown) { return std::string(shown.param.name); });

TEST(AccessibilityOfTheMessageBoxes, AreAlertsTitledWithTheirMessageAndPlainButtons) {
  MessageBox box(nullptr, QString::fromUtf16(u"本当にギブアップしますか？"), QStringLiteral("Zelmora"),
                 MsgButtons::YesNo);
  // Shown without running its own event loop, so the test goes on while the box is open.
  box.show();
  QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&box);
  EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
  EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("Zelmora"));
  // The message is the alert's own text, which a reader says once with the
  // title; as its description too, a reader would say it twice.
  QAccessibleTextInterface* text = alert->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), QString::fromUtf16(u"本当にギブアップしますか？"));
  EXPECT_TRUE(alert->text(QAccessible::Description).isEmpty());
  std::vector<QString> buttons;
  bool textRead = false;
  // The message has to be found below the alert too, as a node of its own, besides being the
  // alert's text.
  for (QAccessibleInterface* iface : Tree(alert)) {
    if (iface->role() == QAccessible::Button) buttons.push_back(iface->text(QAccessible::Name));
    if (iface->text(QAccessible::Name) == QString::fromUtf16(u"本当にギブアップしますか？")) textRead = true;
  }
  EXPECT_TRUE(textRead);
  // Also fixes the order, yes before no, and that the names carry no mnemonic.
  EXPECT_EQ(buttons, (std::vector<QString>{QString::fromUtf16(u"はい"), QString::fromUtf16(u"いいえ")}));
}

TEST(AccessibleNames, SayAMnemonicAsTheKeyNotAsText) {
  // A mnemonic in brackets goes with its brackets, in half-width and full-width forms alike, since
  // it is not part of the word. A lone & disappears and its letter stays; a doubled && stands for
  // one real &.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"終了(&X)", u"終了"},
      {u"トピックの検索(&Ｔ)", u"トピックの検索"},
      {u"スタート（&S）", u"スタート"},
      {u"&OK", u"OK"},
      {u"A && B", u"A & B"},
      {u"ステージ情報", u"ステージ情報"},
  };
  for (const auto& [text, plain] : cases) {
    EXPECT_EQ(PlainName(QString::fromUtf16(text)), QString::fromUtf16(plain));
  }
}

TEST_F(Accessibility, TheBoardIsATableReadRowByRow) {
  startRun(Control::Command1);
  QWidget& main = s.form(Window::MainForm)->window();
  std::vector<QAccessibleInterface*> tables;
  for (QAccessibleInterface* iface : TreeOf(main)) {
    if (iface->role() == QAccessible::Table) tables.push_back(iface);
  }
  // One table and no more, and fatal, because its first element is used next.
  ASSERT_EQ(tables.size(), 1u);
  QAccessibleInterface* board = tables.front();
  QAccessibleTableInterface* table = board->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 5);
  EXPECT_EQ(table->columnCount(), 5);
  ASSERT_EQ(board->childCount(), 25);
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      QAccessibleInterface* cell = table->cellAt(row, column);
      ASSERT_NE(cell, nullptr);
      // Two numberings meet here: the table's children run along the rows, the game's tiles down
      // the columns. Row 2, column 1 is child 2 * 5 + 1 = 11 but tile 1 * 5 + 2 = 7.
      EXPECT_EQ(cell, board->child(row * 5 + column)) << "read row by row";
      EXPECT_EQ(cell->object(), s.control(Window::MainForm, Control::Command1, column * 5 + row));
      EXPECT_TRUE(
          cell->text(QAccessible::Name).startsWith(QStringLiteral("%1行目 %2列目 ").arg(row + 1).arg(column + 1)));
      // A tile is a button in its cell: a reader moving up or down reads the
      // one tile, where it would read a table cell's whole row.
      EXPECT_EQ(cell->role(), QAccessible::Button);
      ASSERT_NE(cell->tableCellInterface(), nullptr);
      EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
      EXPECT_EQ(cell->tableCellInterface()->columnIndex(), column);
      // The links back have to lead to the same table, so a reader standing on a tile can find its
      // neighbours.
      EXPECT_EQ(cell->tableCellInterface()->table(), board);
      EXPECT_EQ(cell->parent(), board);
      EXPECT_TRUE(cell->actionInterface() &&
                  cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
  }
  // Pressing a cell plays the tile, as a click does.
  table->cellAt(2, 1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // The press need not take effect before the call returns, so the counter is waited for.
  EXPECT_TRUE(WaitFor(
      [&] { return Name(s.control(Window::MainForm, Control::Label2)) == QString::fromUtf16(u"クリック回数 1"); }));
}

TEST_F(Accessibility, ChangesToWhatDoesNotShowAreNotTold) {
  startRun(Control::Command1);
  // Overlay and tile share index 7 and so the same place on the board; during play the tile shows
  // and the overlay is hidden.
  QWidget* overlay = s.get<PictureBox>(Window::MainForm, Control::Image1, 7);
  QWidget* tile = s.get<TileButton>(Window::MainForm, Control::Command1, 7);
  ASSERT_TRUE(overlay->isHidden());
  // Has no parent and is never shown, so it stands for a widget that is not on screen at all.
  QLabel unshown(QStringLiteral("0"));
  // These events are built but not sent; they are passed to ReaderHears one by one to see its
  // decision.
  QAccessibleEvent overlayRenamed(overlay, QAccessible::NameChanged);
  QAccessibleEvent tileRenamed(tile, QAccessible::NameChanged);
  QAccessibleEvent unshownRenamed(&unshown, QAccessible::NameChanged);
  QAccessibleEvent overlayHidden(overlay, QAccessible::ObjectHide);
  QAccessibleEvent unshownShown(&unshown, QAccessible::ObjectShow);
  QAccessibleStateChangeEvent overlayState(overlay, QAccessible::State{});
  QAccessibleValueChangeEvent unshownValue(&unshown, 1);
  // The tile pictures the layout keeps below the client area.
  QAccessibleEvent holderShown(s.control(Window::MainForm, Control::ImgRed), QAccessible::ObjectShow);
  // Changes of name, state or value count only for what shows, so the visible tile's renaming
  // passes and the others do not. Hiding and showing pass for hidden objects too, as these events
  // are how a reader learns of the change itself. The picture holder is the exception, since it
  // lies outside what can be seen.
  const std::pair<QAccessibleEvent*, bool> cases[] = {
      {&overlayRenamed, false}, {&tileRenamed, true},   {&unshownRenamed, false}, {&overlayHidden, true},
      {&unshownShown, true},    {&overlayState, false}, {&unshownValue, false},   {&holderShown, false},
  };
  for (const auto& [event, told] : cases) {
    EXPECT_EQ(ReaderHears(*event), told) << event->type() << " of " << event->object()->metaObject()->className();
  }
  // A hidden picture has its name when it shows.
  s.host.setPicture({Window::MainForm, Control::Image1, 7}, Picture::Purple);
  // The name was changed while the overlay was hidden and its event held back, so it must be right
  // by the time the overlay appears. Index 7 gives row 7 % 5 + 1 = 3 and column 7 / 5 + 1 = 2.
  overlay->show();
  EXPECT_EQ(Name(overlay), QString::fromUtf16(u"3行目 2列目 紫"));
}

TEST(AccessibilityOfTheStageInformation, EveryValueIsLabelledByItsCaption) {
  ShownForm info(Window::JyouhouForm);
  // Captions are an indexed group whose numbers do not follow the values' own: caption 4, for
  // instance, belongs to Label6. A new row in the form needs its pair here.
  const std::pair<int, Control> rows[] = {
      {0, Control::Label1}, {4, Control::Label6}, {1, Control::Label2}, {2, Control::Label3}, {3, Control::Label5},
  };
  for (const auto& [captionIndex, valueControl] : rows) {
    auto* caption = info.get<QLabel>(Control::Label4, captionIndex);
    auto* value = info.get<QLabel>(valueControl);
    ASSERT_TRUE(caption && value);
    bool labelled = false;
    // The tie is checked from both ends: the value must name its caption as its label, and below,
    // the caption must name the value as what it labels. A reader may ask from either side.
    for (const auto& [other, relation] : QAccessible::queryAccessibleInterface(value)->relations(QAccessible::Label)) {
      labelled = labelled || other->object() == caption;
    }
    bool labels = false;
    for (const auto& [other, relation] :
         QAccessible::queryAccessibleInterface(caption)->relations(QAccessible::Labelled)) {
      labels = labels || other->object() == value;
    }
    EXPECT_TRUE(labelled && labels) << caption->text().toStdString();
  }
}

// The stage information describes itself by what it shows, each caption
// with its value, in reading order, which a reader says as it opens.
TEST(AccessibilityOfTheStageInformation, DescribesItselfCaptionByCaption) {
  ShownForm info(Window::JyouhouForm);
  // Listed in the order the description must follow, which is not the order of the controls'
  // numbers.
  const std::pair<Control, const char16_t*> values[] = {
      {Control::Label1, u"3"}, {Control::Label6, u"2"}, {Control::Label2, u"4"}, {Control::Label3, u"12"},
      {Control::Label5, u"abcdefgh"},
  };
  // Set after the form is shown, so the description has to come from the present texts and not
  // from those at opening.
  for (const auto& [control, text] : values) info.get<QLabel>(control)->setText(QString::fromUtf16(text));
  // Captions keep their own punctuation, and the pairs are joined by a comma with none after the
  // last.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&info.window())->text(QAccessible::Description),
            QString::fromUtf16(u"ステージ ：3、難易度 ：2、最小カウント ：4、クリア条件 ：12、パスワード：abcdefgh"));
}

// The options' group is named once, by its title, and is no panel; its
// choices are not labelled by it, so a reader does not say it at each
// choice; Down and Up move the choice as Right and Left do.
TEST(AccessibilityOfTheOptions, TheGroupIsNamedOnceAndEveryArrowMovesTheChoice) {
  ShownForm options(Window::OptionForm);
  auto* group = options.get<QGroupBox>(Control::Frame1);
  ASSERT_NE(group, nullptr);
  QAccessibleInterface* groupFace = QAccessible::queryAccessibleInterface(group);
  EXPECT_NE(groupFace->role(), QAccessible::Grouping);
  EXPECT_EQ(groupFace->text(QAccessible::Name), QString::fromUtf16(u"難易度"));
  // The group's title serves as the dialog's description, so it is heard when the dialog opens and
  // not again at the choices.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&options.window())->text(QAccessible::Description),
            QString::fromUtf16(u"難易度"));
  QRadioButton* choices[3];
  for (int k = 0; k < 3; ++k) {
    choices[k] = options.get<QRadioButton>(Control::Option1, k);
    ASSERT_NE(choices[k], nullptr);
    QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(choices[k]);
    EXPECT_EQ(choice->role(), QAccessible::RadioButton);
    EXPECT_TRUE(choice->relations(QAccessible::Label).isEmpty()) << k;
  }
  // Fixes the starting point, as the moves below build on one another: choice and focus both have
  // to be on the first button.
  choices[0]->setChecked(true);
  choices[0]->setFocus();
  // From 0, Down leads to 1, Right to 2, Up back to 1 and Left to 0, so each arrow is tried once
  // and none runs past an end.
  const struct {
    Qt::Key key;
    int reached;
  } moves[] = {{Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Up, 1}, {Qt::Key_Left, 0}};
  for (const auto& move : moves) {
    // Sent to whatever holds the focus now, so the focus must move along with the choice for the
    // next step to work.
    QTest::keyClick(QApplication::focusWidget(), move.key);
    EXPECT_TRUE(choices[move.reached]->isChecked()) << move.key;
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(choices[move.reached])->state().checked) << move.key;
  }
}

TEST_F(Accessibility, MenuItemsAreNamedWithoutTheirMnemonicAndCanBeChosen) {
  startRun(Control::Command1);
  std::vector<QString> items;
  // Stays null until the walk meets the item, and is checked before use.
  QAccessibleInterface* about = nullptr;
  QString topicKey;
  QStringList optionBinding;
  std::vector<QString> menus;
  for (QAccessibleInterface* iface : TreeOf(s.form(Window::MainForm)->window())) {
    // A menu of the bar is a window of its own named as its item is, which
    // a reader says as it opens, with the items as its children and the
    // bar's item as its parent.
    if (qobject_cast<QMenu*>(iface->object())) {
      EXPECT_EQ(iface->role(), QAccessible::Border);
      menus.push_back(iface->text(QAccessible::Name));
      QAccessibleInterface* item = iface->parent();
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->role(), QAccessible::MenuItem);
      EXPECT_EQ(item->text(QAccessible::Name), iface->text(QAccessible::Name));
      const QList<QAction*> actions = static_cast<QMenu*>(iface->object())->actions();
      // Fatal, because the loop below uses the child index to look up the action as well.
      ASSERT_EQ(iface->childCount(), actions.size());
      for (int k = 0; k < iface->childCount(); ++k) {
        EXPECT_EQ(iface->child(k)->object(), actions.at(k)) << k;
        EXPECT_EQ(iface->child(k)->parent()->object(), iface->object()) << k;
      }
    }
    // A menu goes through the checks above and then leaves here, as its role is not that of an
    // item; the items inside it come later in the same walk.
    if (iface->role() != QAccessible::MenuItem) continue;
    const QString name = iface->text(QAccessible::Name);
    items.push_back(name);
    if (name == QString::fromUtf16(u"バージョン情報")) about = iface;
    if (name == QString::fromUtf16(u"トピックの検索")) topicKey = iface->text(QAccessible::Accelerator);
    // A reader says the key of the binding's third field with the item.
    if (name == QString::fromUtf16(u"オプション") && iface->actionInterface()) {
      optionBinding = iface->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction());
    }
  }
  // The binding has three fields separated by semicolons. The first two are empty, so the text is
  // two semicolons followed by F4 as the platform writes it.
  EXPECT_EQ(optionBinding, QStringList{QStringLiteral(";;") + QKeySequence(Qt::Key_F4).toString(QKeySequence::NativeText)});
  for (const char16_t* expected :
       {u"メニュー", u"終了", u"ヘルプ", u"トピックの検索", u"バージョン情報", u"オプション"}) {
    EXPECT_NE(std::find(items.begin(), items.end(), QString::fromUtf16(expected)), items.end())
        << QString::fromUtf16(expected).toStdString();
  }
  // The key taken out of the item's name is still available, as its accelerator: Alt with the
  // mnemonic's letter.
  EXPECT_EQ(topicKey, QKeySequence(Qt::ALT | Qt::Key_T).toString(QKeySequence::NativeText));
  EXPECT_EQ(menus, (std::vector<QString>{QString::fromUtf16(u"メニュー"), QString::fromUtf16(u"ヘルプ")}));
  ASSERT_NE(about, nullptr);
  // Expected before the item is pressed, since the box may open while the action is still running.
  script.expect(QString::fromUtf16(u"バージョン情報"), [&](QWidget* box) { box->close(); });
  about->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(WaitFor([&] { return script.finished(); }));
}

TEST_F(Accessibility, TheHelpIsAFrameAroundAPageReadAsText) {
  startRun(Control::Command1);
  s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
  HelpWindow* help = s.host.helpWindow();
  ASSERT_NE(help, nullptr);
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(help);
  EXPECT_EQ(frame->role(), QAccessible::Window);
  EXPECT_EQ(frame->text(QAccessible::Name), help->windowTitle());
  // The help counts as a window of the application in its own right, not as part of the game's
  // window.
  EXPECT_NE(ShownWindows().count(help), 0u);
  std::vector<QAccessibleInterface*> pages;
  for (QAccessibleInterface* iface : TreeOf(*help)) {
    if (iface->role() == QAccessible::Document) pages.push_back(iface);
  }
  // A single document, so a reader does not come upon the page's text twice.
  ASSERT_EQ(pages.size(), 1u);
  QAccessibleTextInterface* page = pages.front()->textInterface();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(pages.front()->parent(), frame);
  const QString whole = page->text(0, page->characterCount());
  // The accessible text matches what the window shows from the first character to the last.
  EXPECT_EQ(whole, help->toPlainText());
  // Start values that no real offset has, so the check for 0 below proves that the call filled
  // them in.
  int start = -1;
  int end = -1;
  const QString firstLine = page->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_FALSE(firstLine.isEmpty());
  // Trimmed because the line handed back may end in white space or a break that need not match the
  // page's text there.
  EXPECT_TRUE(whole.startsWith(firstLine.trimmed()));
  // The cursor is moved and read through the interface, as a reader does when it steps through the
  // text.
  page->setCursorPosition(3);
  EXPECT_EQ(page->cursorPosition(), 3);
  help->close();
}

// The page's links are children of its document, each named by its text;
// Tab selects the next one, which then has the focus in the page's stead.
TEST_F(Accessibility, TheHelpPagesLinksAreChildrenOfItsDocument) {
  startRun(Control::Command1);
  s.get<QAction>(Window::MainForm, Control::hgd)->trigger();
  HelpWindow* help = s.host.helpWindow();
  ASSERT_NE(help, nullptr);
  help->activateWindow();
  help->setFocus();
  // The page's interface is asked for on the viewport, the widget inside the help window that
  // shows the text.
  QAccessibleInterface* page = QAccessible::queryAccessibleInterface(help->viewport());
  ASSERT_NE(page, nullptr);
  // At least two links are needed, as Tab is followed from the first to the second below.
  ASSERT_GT(page->childCount(), 1);
  for (int i = 0; i < page->childCount(); ++i) {
    QAccessibleInterface* link = page->child(i);
    ASSERT_NE(link, nullptr) << i;
    EXPECT_EQ(link->role(), QAccessible::Link) << i;
    EXPECT_FALSE(link->text(QAccessible::Name).isEmpty()) << i;
    EXPECT_EQ(link->parent(), page) << i;
    EXPECT_EQ(page->indexOfChild(link), i);
    EXPECT_EQ(page->child(i), link) << "a link is one object for as long as the page shows";
  }
  // The window system may grant the focus later than it is asked for, and a Tab sent before that
  // could go astray.
  ASSERT_TRUE(QTest::qWaitFor([&] { return help->hasFocus(); }));
  EXPECT_TRUE(page->state().focused);
  QTest::keyClick(help, Qt::Key_Tab);
  QAccessibleInterface* first = page->child(0);
  // Focus belongs to one of them at a time: as a link takes it the page gives it up, and the next
  // Tab passes it from the first link to the second.
  EXPECT_TRUE(first->state().focused);
  EXPECT_FALSE(page->state().focused);
  // The selection on screen and the link that is announced have to be the same.
  EXPECT_EQ(help->textCursor().selectedText(), first->text(QAccessible::Name));
  QTest::keyClick(help, Qt::Key_Tab);
  EXPECT_FALSE(first->state().focused);
  EXPECT_TRUE(page->child(1)->state().focused);
  // Pressed, a link shows the part of the page it names.
  const QUrl before = help->source();
  page->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(QTest::qWaitFor([&] { return help->source() != before; }));
  help->close();
}

}  // namespace
}  // namespace zelmora::forms::test
