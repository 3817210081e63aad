/*
 * Carries a run from the moment the game window opens until another window takes over. Form_Load
 * resets the run and calls LoadStage, which has Module1 read the stage, copies it into Cells and
 * paints it. Each tile click flips cells and counts; a completed board is then reloaded for too
 * many clicks, scored and followed by the next stage, or ends the run through LeaveFor. The stage
 * number, retries, IQ total and mode flags sit in the shared Module1, where other windows can
 * reach them. The solution replay uses the same click handler, with SolutionMode holding back the
 * scoring.
 */
#include "MainFormLogic.h"

#include <limits>
#include <span>
#include <string>

#include "ColourCycle.h"
#include "Cp932.h"
#include "Numbers.h"

namespace zelmora {
namespace {

ControlId Tile(int i) { return {Window::MainForm, Control::Command1, static_cast<std::int16_t>(i)}; }
ControlId Overlay(int i) { return {Window::MainForm, Control::Image1, static_cast<std::int16_t>(i)}; }

// A rung of a penalty ladder: counts up to `upTo` cost `points`.
struct Penalty {
  int upTo;
  int points;
};
constexpr int kOrMore = std::numeric_limits<int>::max();

// IQ points lost at a clear for clicks beyond the stage's minimum.
constexpr Penalty kExtraClickPenalties[] = {
    // extra clicks   penalty
    {3, 1},        // 1..3
    {5, 2},        // 4..5
    {7, 3},        // 6..7
    {10, 4},       // 8..10
    {13, 5},       // 11..13
    {kOrMore, 6},  // 14 or more
};

// IQ points lost at a clear for the retries made on the stage.
constexpr Penalty kRetryPenalties[] = {
    // retries        penalty
    {2, 1},         // 1..2
    {4, 2},         // 3..4
    {6, 3},         // 5..6
    {8, 4},         // 7..8
    {10, 5},        // 9..10
    {12, 8},        // 11..12
    {14, 9},        // 13..14
    {16, 10},       // 15..16
    {kOrMore, 14},  // 17 or more
};

// Takes the first rung that reaches the count, so a ladder must be sorted by rising upTo. Six
// extra clicks pass over the rungs for 3 and 5 and stop at 7, which costs 3 points. A count of
// zero or less costs nothing.
int PenaltyFor(int count, std::span<const Penalty> ladder) {
  if (count <= 0) return 0;
  for (const Penalty& rung : ladder) {
    if (count <= rung.upTo) return rung.points;
  }
  return ladder.back().points;
}

}  // namespace

// The session number catches a window that was closed and opened again during a wait, when isOpen
// alone would still say yes.
bool MainFormLogic::StillOpen(unsigned session) const {
  return session == session_ && host_.isOpen(Window::MainForm) && !m_.Ended;
}

void MainFormLogic::ShowTiles(bool tiles) {
  for (int i = 0; i < kTileCount; ++i) {
    host_.setVisible(Tile(i), tiles);
    host_.setEnabled(Tile(i), tiles);
    host_.setVisible(Overlay(i), !tiles);
  }
}

void MainFormLogic::FlipCell(int i) {
  // Merged rather than assigned, so that a cell still waiting for its repaint is not forgotten.
  unpainted_ |= Cells.Flip(i);
  Repaint();
}

void MainFormLogic::Repaint() {
  for (int i = 0; i < kTileCount; ++i) {
    if (!unpainted_.test(static_cast<std::size_t>(i))) continue;
    const auto value = Cells[static_cast<std::size_t>(i)];
    if (value != kBlue && value != kRed) continue;
    const Picture picture = value == kBlue ? Picture::Blue : Picture::Red;
    // Button and overlay get the same picture, so ShowTiles can swap one for the other without
    // repainting the board.
    host_.setPicture(Tile(i), picture);
    host_.setPicture(Overlay(i), picture);
  }
  unpainted_.reset();
}

void MainFormLogic::Form_Load() {
  // A replay still waiting from an earlier opening now sees a different number and stops.
  ++session_;
  Cells = Board{};
  ClickCount = 0;
  StagePoints = 0;
  // Visible beneath the first stage information dialog.
  host_.setVisible(Id(Control::Form), true);
  host_.setTimerRunning(Id(Control::Timer1), false);
  ShowTiles(true);
  // Must come before LoadStage, which takes the stage's points and shows the information dialog
  // only at a retry count of 0.
  m_.RetryCount = 0;
  if (m_.IqMode) {
    host_.setEnabled(Id(Control::mnuOption), false);
    host_.setTimerRunning(Id(Control::Timer1), true);
    host_.setEnabled(Id(Control::mnuRestart), false);
  }
  TickCount = 0;
  LoadStage();
}

bool MainFormLogic::LoadStage() {
  for (int i = 0; i < kTileCount; ++i) {
    host_.setPicture(Tile(i), Picture::Blue);
    Cells[static_cast<std::size_t>(i)] = kBlue;
  }
  if (!m_.ReadStage(host_, m_.CurrentStage)) return false;
  // A retry keeps the points already held; only a first try takes them from the record.
  if (m_.RetryCount == 0) StagePoints = m_.StageRec.Points;
  for (int i = 0; i < kTileCount; ++i) {
    Cells[static_cast<std::size_t>(i)] = m_.StageRec.Cells[static_cast<std::size_t>(i)];
  }
  // The loop above wrote Cells directly, without FlipCell, so every tile has to be marked by hand.
  unpainted_.set();
  Repaint();
  host_.setText(Id(Control::Label1), (m_.IqMode ? u"IQ挑戦中：" : u"ステージ：") + Decimal(m_.CurrentStage));
  ClickCount = 0;
  host_.setText(Id(Control::Label2), u"0");
  if (m_.RetryCount == 0) host_.showModal(Window::JyouhouForm);
  // Comes last because the replay needs the loaded board, and it ends by calling LoadStage again.
  if (m_.SolutionMode) ShowSolution();
  return true;
}

void MainFormLogic::Command1_Click(int index) {
  if (!IsTile(index)) return;
  FlipCell(index);
  ClickCount = Sat16(ClickCount + 1);
  host_.setText(Id(Control::Label2), Decimal(ClickCount));
  if (!Cells.IsComplete()) return;
  // The replay drives the board to completion without scoring it.
  if (m_.SolutionMode) return;

  const std::int16_t minCount = m_.StageRec.MinCount;
  // Exactly the limit still passes: with a minimum of 5 and a factor of 3.0, 15 clicks clear the
  // stage and 16 do not. IQ mode has no limit and charges extra clicks as points instead.
  if (!m_.IqMode && static_cast<float>(ClickCount) > ClickLimit(minCount, m_.ClearFactor)) {
    Ok(u"おしいっ！!  クリック回数が多すぎます。", u"残念････");
    LoadStage();
    return;
  }

  if (m_.CurrentStage == kStageCount) {
    Ok(u"おめでとう！！ 全てのステージをクリアしました。！！", u"パーフェクト！！");
    m_.MinClearFlag = ClickCount == minCount;
    // The points of the last stage are not added to the diagnosis.
    if (m_.IqMode) {
      EndIqDiagnosis();
      return;
    }
    // The clear notice looks up its password by CurrentStage, so it has to close before LeaveFor
    // sets that back to 1.
    host_.showModal(Window::PassForm);
    LeaveFor(Window::StartForm);
    return;
  }

  m_.MinClearFlag = ClickCount == minCount;
  // With a minimum of 5, a clear in 11 clicks after 3 retries loses 3 points here and 2 on the
  // next line.
  StagePoints = Sat16(StagePoints - PenaltyFor(ClickCount - minCount, kExtraClickPenalties));
  StagePoints = Sat16(StagePoints - PenaltyFor(m_.RetryCount, kRetryPenalties));

  // A stage worth nothing any more ends the diagnosis without adding to it.
  if (m_.IqMode && StagePoints <= 0) {
    EndIqDiagnosis();
    return;
  }

  // Reset before LoadStage, so that the next stage brings its own points and its information
  // dialog.
  m_.RetryCount = 0;
  m_.IqTotal = Sat16(m_.IqTotal + StagePoints);
  StagePoints = 0;
  if (!m_.IqMode) host_.showModal(Window::PassForm);
  m_.CurrentStage = Sat16(m_.CurrentStage + 1);
  LoadStage();
}

void MainFormLogic::Command2_Click() {
  if (host_.messageBox(u"本当にギブアップしますか？", u"Zelmora", MsgButtons::YesNo) != MsgResult::Yes) return;
  if (m_.IqMode) {
    EndIqDiagnosis();
  } else {
    LeaveFor(Window::StartForm);
  }
}

void MainFormLogic::Command3_Click() {
  // Raised before loading, so that LoadStage keeps StagePoints and skips the information dialog.
  m_.RetryCount = Sat16(m_.RetryCount + 1);
  LoadStage();
  // In IQ mode the retries are charged at the clear.
  if (!m_.IqMode) m_.RetryCount = 0;
}

void MainFormLogic::Timer1_Timer() { Tick(host_, Id(Control::Label1), TickCount, StagePalette); }

void MainFormLogic::LeaveFor(Window next) {
  // Reset before the next window opens, as its Form_Load runs within showModeless. IqTotal is left
  // alone because the IQ window counts up to it.
  m_.CurrentStage = 1;
  m_.IqMode = false;
  Close();
  host_.showModeless(next);
}

void MainFormLogic::EndIqDiagnosis() {
  Ok(u"ＩＱ診断結果発表！！", u"Zelmora");
  LeaveFor(Window::IQForm);
}

void MainFormLogic::ShowSolution() {
  if (host_.messageBox(u"答えを見ますか？", u"Zelmora", MsgButtons::YesNo) != MsgResult::Yes) {
    m_.SolutionMode = false;
    return;
  }
  const unsigned session = session_;
  ShowTiles(false);
  host_.setEnabled(Id(Control::Command3), false);
  host_.setEnabled(Id(Control::mnuMenu), false);

  // The player may give up or close the window while the replay waits; from
  // then on the replay must not touch the window it was showing.
  const auto stillOpen = [this, session] { return StillOpen(session); };
  const int moves = m_.StageRec.MinCount;
  // Each move shows its overlay purple for a second, plays the click, which repaints the flipped
  // cells, and waits another second. A stage with 4 moves takes about 8 seconds.
  for (int k = 0; k < moves; ++k) {
    const int j = m_.StageRec.Solution[static_cast<std::size_t>(k)];
    host_.setPicture(Overlay(j), Picture::Purple);
    if (!m_.WaitSeconds(host_, 1.0f, stillOpen)) {
      m_.SolutionMode = false;
      return;
    }
    Command1_Click(j);
    if (!m_.WaitSeconds(host_, 1.0f, stillOpen)) {
      m_.SolutionMode = false;
      return;
    }
  }

  ShowTiles(true);
  host_.setEnabled(Id(Control::Command3), true);
  // Cleared before LoadStage, which would otherwise offer the solution again. That load also
  // restores the starting board and sets the replay's clicks back to 0.
  m_.SolutionMode = false;
  LoadStage();
  host_.setEnabled(Id(Control::mnuMenu), true);
}

void MainFormLogic::Continue() {
  host_.showModal(Window::PasswdForm);
  // The dialog is modal, so the flag is read only after it has closed.
  if (m_.JumpFlag) LoadStage();
}

void MainFormLogic::mnuRestart_Click() { Continue(); }

void MainFormLogic::mnuStage_Click() { host_.showModal(Window::JyouhouForm); }

void MainFormLogic::mnuOption_Click() { host_.showModal(Window::OptionForm); }

void MainFormLogic::mnuEnd_Click() {
  if (host_.messageBox(u"終了しますか？", u"Zelmora", MsgButtons::YesNo) == MsgResult::Yes) host_.endProgram(0);
}

void MainFormLogic::hgd_Click() {
  if (!host_.openHelp(m_.HelpFile)) {
    Ok(u"ヘルプファイル「" + Utf8ToUtf16(m_.HelpFile) + u"」が見つかりません。", u"Zelmora");
  }
}

void MainFormLogic::mnuVar_Click() { host_.showModal(Window::About); }

}  // namespace zelmora
