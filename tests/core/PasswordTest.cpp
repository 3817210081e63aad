// Continuing by password, the stage select and the replay code.
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "GameFixture.h"

namespace zelmora {
namespace {

using testing::DefaultStages;
using testing::GameTest;
using testing::U16;

// Types passwords into the dialog opened from the game window's menu and checks which stage they
// lead to. A match stores the stage to jump to and sets JumpFlag; the menu command then loads that
// stage with its information dialog, while a miss shows a box and leaves the board alone. The
// final password opens the stage select instead, and the replay code asks for the solution. SetUp
// leaves stage 2 with one click made, so the label tells an untouched board (1) from a reloaded
// one (0).
class Passwords : public GameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start());
    game.startForm.StartGame();
    ClickSolution();  // stage 2 is on the board
    Click({20});
  }
  // Opens the password dialog from the menu and types `text` with Enter.
  void Type(std::u16string text) {
    // Queued first, because the action runs inside the modal dialog that mnuRestart_Click opens. A
    // handled key returns true, so Enter submits the text and an ordinary letter does not.
    host.modalActions[Window::PasswdForm] = {[this, text] {
      EXPECT_FALSE(game.passwdForm.Text1_KeyPress('a', text)) << "other keys are typed normally";
      EXPECT_TRUE(game.passwdForm.Text1_KeyPress(13, text));
    }};
    game.mainForm.mnuRestart_Click();
  }
  int InfoDialogs() const { return host.countModals(Window::JyouhouForm); }
};

// A password leads to the stage after the one it was earned on: pass5 gives 6 and pass34 gives 35.
// The text shown where there is no earlier password leads to stage 1.
struct PasswordCase {
  std::u16string typed;
  int stage;  // 0: not found
};

// Spaces around the text are ignored, but a space inside it, capitals, full-width letters and a
// partial password all fail to match.
TEST_F(Passwords, TypedTextLeadsToItsStage) {
  const std::vector<PasswordCase> cases = {
      {u"  なし  ", 1}, {u"pass5", 6},  {u" pass34 ", 35}, {u"PASS5", 0},
      {u"pass 5", 0},   {u"", 0},       {u"pass", 0},      {u"ｐａｓｓ５", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    // Taken anew for each case, since the jumps carry over: after pass34 the failing cases must
    // leave stage 35 in place.
    const int dialogs = InfoDialogs();
    const auto boxes = host.boxes.size();
    const auto stageBefore = module.CurrentStage;
    const auto clicksBefore = Label(Control::Label2);
    Type(c.typed);
    EXPECT_FALSE(host.isOpen(Window::PasswdForm));
    if (c.stage == 0) {
      ASSERT_EQ(host.boxes.size(), boxes + 1);
      EXPECT_EQ(host.boxes.back().text, u"見つかりません。");
      EXPECT_EQ(host.boxes.back().title, u"パスワード");
      EXPECT_EQ(module.CurrentStage, stageBefore);
      EXPECT_EQ(InfoDialogs(), dialogs);
      EXPECT_EQ(Label(Control::Label2), clicksBefore) << "the board is as it was";
    } else {
      EXPECT_EQ(host.boxes.size(), boxes);
      EXPECT_EQ(module.CurrentStage, c.stage);
      EXPECT_EQ(InfoDialogs(), dialogs + 1) << "a jump shows the stage information";
      EXPECT_EQ(Label(Control::Label1), u"ステージ：" + U16(std::to_string(c.stage)));
      EXPECT_EQ(Label(Control::Label2), u"0");
    }
  }
}

TEST_F(Passwords, NotFoundLeavesTheBoardAsItWas) {
  Type(u"nothing");
  EXPECT_EQ(module.CurrentStage, 2);
  EXPECT_EQ(Label(Control::Label2), u"1");
  EXPECT_EQ(TilePicture(20), Picture::Red);
  EXPECT_EQ(game.mainForm.ClickCount, 1);
}

// Both actions run within one showing of the dialog: the empty choice brings a message and keeps
// it open, the second choice closes it. The number picked is the stage itself, so 12 loads stage
// 12 and not the one after it.
TEST_F(Passwords, FinalPasswordOpensTheStageSelect) {
  host.modalActions[Window::SelectForm] = {
      [this] {
        EXPECT_FALSE(host.isOpen(Window::PasswdForm)) << "the password dialog closes first";
        const auto& items = host.state({Window::SelectForm, Control::combo1}).items;
        ASSERT_EQ(items.size(), 35u);
        EXPECT_EQ(items.front(), u"1");
        EXPECT_EQ(items.back(), u"35");
        game.selectForm.Command1_Click(u"");
      },
      [this] {
        EXPECT_TRUE(host.isOpen(Window::SelectForm)) << "an empty choice keeps the dialog open";
        EXPECT_EQ(host.boxes.back().text, u"ちゃんと入力しろよっ！！");
        EXPECT_EQ(host.boxes.back().title, u"Zelmora");
        game.selectForm.Command1_Click(u"12");
      },
  };
  Type(u"pass35");
  EXPECT_EQ(host.countModals(Window::SelectForm), 1);
  EXPECT_EQ(module.CurrentStage, 12);
  EXPECT_EQ(Label(Control::Label1), u"ステージ：12");
  EXPECT_EQ(host.modals.back().window, Window::JyouhouForm);
}

TEST_F(Passwords, ClosingTheStageSelectThroughItsFrameLoadsNothing) {
  const int dialogs = InfoDialogs();
  Type(u"pass35");  // the select dialog has no action: closed through its frame
  EXPECT_EQ(host.countModals(Window::SelectForm), 1);
  EXPECT_EQ(module.CurrentStage, 2);
  EXPECT_EQ(InfoDialogs(), dialogs);
  EXPECT_EQ(Label(Control::Label2), u"1");
}

// Closing the dialog unused does not touch JumpFlag, which the jump to stage 10 left set. The menu
// command therefore loads stage 10 again and the click on tile 3 is lost. Only a search that fails
// clears the flag, after which closing the dialog changes nothing.
TEST_F(Passwords, ClosingThePasswordDialogThroughItsFrameKeepsThePreviousJump) {
  Type(u"pass9");
  ASSERT_EQ(module.CurrentStage, 10);
  Click({3});
  const int dialogs = InfoDialogs();
  game.mainForm.mnuRestart_Click();  // no action: closed through its frame
  EXPECT_EQ(InfoDialogs(), dialogs + 1) << "the flag of the last use reloads the stage";
  EXPECT_EQ(Label(Control::Label2), u"0");
  Type(u"nothing");
  game.mainForm.mnuRestart_Click();
  EXPECT_EQ(InfoDialogs(), dialogs + 1) << "a failed search cleared the flag";
}

TEST(PasswordsTable, EmptyInputMatchesAnEntryOfSpacesOnly) {
  testing::Session r;
  auto stages = DefaultStages();
  // Index 6 is stage 7, so a match must lead to stage 8.
  stages[6].Password = FitPassword(u"");
  ASSERT_TRUE(r.Start(stages));
  r.game.startForm.StartGame();
  r.game.passwdForm.ResolvePassword(u"   ");
  EXPECT_TRUE(r.module.JumpFlag);
  EXPECT_EQ(r.module.CurrentStage, 8);
  EXPECT_EQ(r.host.touchedClosed, 0);
}

TEST_F(Passwords, ReplayCodeAsksForTheSolutionWithoutStageInformation) {
  const int dialogs = InfoDialogs();
  host.yesNoAnswers = {MsgResult::No};
  Type(std::u16string(u"  ") + kReplayCode + u" ");
  // The code counts as a retry even in game mode, where the retry button leaves RetryCount at 0.
  // Spaces around it are ignored as with passwords.
  EXPECT_EQ(module.RetryCount, 1);
  EXPECT_EQ(InfoDialogs(), dialogs);
  EXPECT_EQ(host.boxes.back().text, u"答えを見ますか？");
  EXPECT_FALSE(module.SolutionMode);
  Type(u"PELQON");
  EXPECT_EQ(host.boxes.back().text, u"見つかりません。") << "the code is case-sensitive";
}

}  // namespace
}  // namespace zelmora
