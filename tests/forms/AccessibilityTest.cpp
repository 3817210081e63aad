// What a screen reader finds in the windows, read through Qt's accessibility
// interface: named controls, captions tied to their boxes, and no hidden
// pictures.
#include <vector>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "PictureBox.h"
#include "Pictures.h"
#include "TestSupport.h"
#include "TileButton.h"

namespace zelmora::forms::test {
namespace {

// Every interface below `root`, as a screen reader walks the tree.
std::vector<QAccessibleInterface*> Tree(QAccessibleInterface* root) {
  std::vector<QAccessibleInterface*> found;
  if (!root) return found;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (!child) {
      ADD_FAILURE() << "child " << i << " of " << root->text(QAccessible::Name).toStdString() << " has no interface";
      continue;
    }
    EXPECT_EQ(root->indexOfChild(child), i);
    found.push_back(child);
    for (QAccessibleInterface* below : Tree(child)) found.push_back(below);
  }
  return found;
}

std::vector<QAccessibleInterface*> TreeOf(QWidget& window) {
  return Tree(QAccessible::queryAccessibleInterface(&window));
}

template <class T>
std::vector<T*> Objects(const std::vector<QAccessibleInterface*>& tree) {
  std::vector<T*> objects;
  for (QAccessibleInterface* iface : tree) {
    if (auto* object = qobject_cast<T*>(iface->object())) objects.push_back(object);
  }
  return objects;
}

QString Name(QObject* object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); }

class Accessibility : public WindowsTest {};

TEST_F(Accessibility, TheGameWindowNamesItsCounterAndHidesItsHiddenPictures) {
  startRun(Control::Command1);
  QWidget& main = s.form(Window::MainForm)->window();
  std::vector<QAccessibleInterface*> tree = TreeOf(main);
  EXPECT_EQ(Objects<TileButton>(tree).size(), 25u);
  EXPECT_TRUE(Objects<PictureBox>(tree).empty()) << "the overlays are hidden in play and the holders never seen";

  auto* counter = s.get<QLabel>(Window::MainForm, Control::Label2);
  const std::vector<QLabel*> labels = Objects<QLabel>(tree);
  EXPECT_NE(std::find(labels.begin(), labels.end(), counter), labels.end());
  EXPECT_EQ(Name(counter), QString::fromUtf16(u"クリック回数 0"));
  Click(s.control(Window::MainForm, Control::Command1, 12));
  EXPECT_EQ(Name(counter), QString::fromUtf16(u"クリック回数 1"));
  EXPECT_EQ(Name(s.control(Window::MainForm, Control::Label1)), QString::fromUtf16(u"ステージ：1"));
}

TEST_F(Accessibility, TheReplayShowsItsOverlaysToAScreenReader) {
  startRun(Control::Command1);
  const StageRecord stage = s.module.StageRec;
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
  const auto markedShown = [&] {
    auto* overlay = s.get<PictureBox>(Window::MainForm, Control::Image1, marked);
    return overlay && overlay->isVisible() && overlay->pictureName() == PictureName(Picture::Purple);
  };
  bool looked = false;
  When duringReplay(markedShown, [&] {
    const std::vector<QAccessibleInterface*> tree = TreeOf(s.form(Window::MainForm)->window());
    EXPECT_TRUE(Objects<TileButton>(tree).empty());
    const std::vector<PictureBox*> overlays = Objects<PictureBox>(tree);
    EXPECT_EQ(overlays.size(), 25u);
    EXPECT_EQ(Name(s.control(Window::MainForm, Control::Image1, marked)),
              QStringLiteral("%1行目 %2列目 ").arg(marked % 5 + 1).arg(marked / 5 + 1) + QString::fromUtf16(u"紫"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(overlays.front())->role(), QAccessible::Graphic);
    looked = true;
    s.form(Window::MainForm)->window().close();
  });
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
    for (const auto& [other, relation] : box->relations(QAccessible::Label)) {
      if (other->object() == caption) labelled = true;
    }
    EXPECT_TRUE(labelled) << "the caption is the box's label";
    Type(text1, QStringLiteral("abc"));
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("***"));
    const std::vector<QLineEdit*> edits = Objects<QLineEdit>(TreeOf(*dialog));
    EXPECT_EQ(edits.size(), 1u);
    dialog->close();
  });
  PressKey(s, Window::MainForm, Qt::Key_F1);
  EXPECT_TRUE(script.finished());
}

TEST(AccessibilityOfTheStageSelect, TheListIsNamed) {
  ShownForm select(Window::SelectForm);
  auto* combo = select.get<QComboBox>(Control::combo1);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Name(combo), QString::fromUtf16(u"ステージ"));
  const std::vector<QComboBox*> lists = Objects<QComboBox>(TreeOf(select.window()));
  EXPECT_EQ(lists.size(), 1u);
}

}  // namespace
}  // namespace zelmora::forms::test
