/*
 * Drives a game from loading a stage through the clicks to its clear, and plays back the stored
 * solution. LoadStage fills Cells from the record that Module1 reads; on a complete board
 * Command1_Click chooses between starting over, advancing and ending the run. ShowSolution passes
 * each stored move to Command1_Click while SolutionMode holds back the scoring. The PasswordLogic
 * object calls back into LoadStage when a password has chosen something to load.
 */
#include "StageController.h"

#include <cmath>

#include "ColourCycle.h"
#include "PasswordLogic.h"

namespace zelmora {
namespace {

constexpr ControlId kLabel1{Window::MainForm, Control::Label1};
constexpr ControlId kLabel2{Window::MainForm, Control::Label2};
constexpr ControlId kCommand3{Window::MainForm, Control::Command3};
constexpr ControlId kTimer1{Window::MainForm, Control::Timer1};
constexpr ControlId kMenu{Window::MainForm, Control::mnuMenu};

ControlId Tile(int i) { return {Window::MainForm, Control::Command1, static_cast<std::int16_t>(i)}; }
ControlId Overlay(int i) { return {Window::MainForm, Control::Image1, static_cast<std::int16_t>(i)}; }

// Here d is the number of clicks above the minimum: a minimum of 6 cleared in 14 clicks gives d =
// 8 and costs 4 points. A clear below the minimum makes d negative and costs nothing.
int ExtraClickPenalty(int d) {
  if (d <= 0) return 0;
  if (d <= 3) return 1;
  if (d <= 5) return 2;
  if (d <= 7) return 3;
  if (d <= 10) return 4;
  if (d <= 13) return 5;
  return 6;
}

// The steps are two retries wide up to 16, but the cost is uneven: the tenth retry still costs 5
// in all, the eleventh brings it to 8.
int RetryPenalty(int retries) {
  if (retries <= 0) return 0;
  if (retries <= 2) return 1;
  if (retries <= 4) return 2;
  if (retries <= 6) return 3;
  if (retries <= 8) return 4;
  if (retries <= 10) return 5;
  if (retries <= 12) return 8;
  if (retries <= 14) return 9;
  if (retries <= 16) return 10;
  return 14;
}

void Ok(FormHost& host, std::u16string_view text, std::u16string_view title) {
  host.messageBox(text, title, MsgButtons::Ok);
}

}  // namespace

// Rounding down favours the stricter limit: a minimum of 7 with a factor of 1.5 gives 10.5, so 10
// clicks are allowed.
float ClickLimit(std::int16_t minCount, float clearFactor) {
  return std::floor(static_cast<float>(minCount) * clearFactor);
}

StageController::StageController(Module1& module, FormHost& host, PasswordLogic& passwords)
    : m_(module), host_(host), passwords_(passwords) {}

// Form_Load raises session_, so a replay begun in an earlier window gets false here even when a
// new game window is open.
bool StageController::StillOpen(unsigned session) const {
  return session == session_ && host_.isOpen(Window::MainForm) && !m_.Ended;
}

void StageController::Form_Load() {
  ++session_;
  Cells = Board{};
  ClickCount = 0;
  StagePoints = 0;
  host_.setVisible({Window::MainForm, Control::Form}, true);
  host_.setTimerRunning(kTimer1, false);
  for (int i = 0; i < kTileCount; ++i) {
    host_.setVisible(Tile(i), true);
    host_.setEnabled(Tile(i), true);
    host_.setVisible(Overlay(i), false);
  }
  // LoadStage reads this count, so it must be zero by then for the first stage to receive its
  // points and show its information.
  m_.RetryCount = 0;
  if (m_.IqMode) {
    host_.setEnabled({Window::MainForm, Control::mnuOption}, false);
    host_.setTimerRunning(kTimer1, true);
    host_.setEnabled({Window::MainForm, Control::mnuRestart}, false);
  }
  TickCount = 0;
  LoadStage();
}

bool StageController::LoadStage() {
  for (int i = 0; i < kTileCount; ++i) {
    host_.setPicture(Tile(i), Picture::Blue);
    Cells.Cells[static_cast<std::size_t>(i)] = kBlue;
  }
  if (!m_.ReadStage(host_, m_.CurrentStage)) return false;
  // Points are renewed only for a fresh start; a retry comes with a nonzero count and keeps what
  // it had.
  if (m_.RetryCount == 0) StagePoints = m_.StageRec.Points;
  for (int i = 0; i < kTileCount; ++i) {
    Cells.Cells[static_cast<std::size_t>(i)] = m_.StageRec.Cells[static_cast<std::size_t>(i)];
  }
  Cells.Repaint(host_);
  host_.setText(kLabel1, (m_.IqMode ? u"IQ挑戦中：" : u"ステージ：") + Decimal(m_.CurrentStage));
  ClickCount = 0;
  host_.setText(kLabel2, u"0");
  if (m_.RetryCount == 0) host_.showModal(Window::JyouhouForm);
  // Returns only when the replay is over or refused. ShowSolution clears SolutionMode before its
  // own LoadStage, so the replay does not start again.
  if (m_.SolutionMode) ShowSolution();
  return true;
}

void StageController::Command1_Click(int index) {
  if (index < 0 || index >= kTileCount) return;
  Cells.FlipCell(index, host_);
  ClickCount = Sat16(ClickCount + 1);
  host_.setText(kLabel2, Decimal(ClickCount));
  if (!Cells.IsComplete()) return;
  // Without this return the last move of the replay would count as the player's clear and move the
  // game on.
  if (m_.SolutionMode) return;

  const std::int16_t minCount = m_.StageRec.MinCount;
  if (!m_.IqMode && static_cast<float>(ClickCount) > ClickLimit(minCount, m_.ClearFactor)) {
    Ok(host_, u"おしいっ！!  クリック回数が多すぎます。", u"残念････");
    LoadStage();
    return;
  }

  // No record follows the last stage, so the run ends here, before the penalties and without
  // adding to IqTotal.
  if (m_.CurrentStage == kStageCount) {
    Ok(host_, u"おめでとう！！ 全てのステージをクリアしました。！！", u"パーフェクト！！");
    m_.MinClearFlag = ClickCount == minCount;
    if (m_.IqMode) {
      Ok(host_, u"ＩＱ診断結果発表！！", u"Zelmora");
      host_.closeWindow(Window::MainForm);
      host_.showModeless(Window::IQForm);
      m_.IqMode = false;
      m_.CurrentStage = 1;
      return;
    }
    // Opened while CurrentStage still names the cleared stage, because the dialog picks its
    // password by that number.
    host_.showModal(Window::PassForm);
    m_.CurrentStage = 1;
    host_.closeWindow(Window::MainForm);
    host_.showModeless(Window::StartForm);
    return;
  }

  m_.MinClearFlag = ClickCount == minCount;
  // The two penalties add up: 12 points with 11 clicks too many and 1 retry leave 12 - 5 - 1 = 6.
  StagePoints = Sat16(StagePoints - ExtraClickPenalty(ClickCount - minCount));
  StagePoints = Sat16(StagePoints - RetryPenalty(m_.RetryCount));

  // Exactly zero ends an IQ run too. Game mode has no such check and plays on even with points
  // below zero.
  if (m_.IqMode && StagePoints <= 0) {
    Ok(host_, u"ＩＱ診断結果発表！！", u"Zelmora");
    m_.CurrentStage = 1;
    host_.closeWindow(Window::MainForm);
    m_.IqMode = false;
    host_.showModeless(Window::IQForm);
    return;
  }

  // The retry penalty above needs the old count and the LoadStage below needs zero, so the reset
  // belongs between them.
  m_.RetryCount = 0;
  m_.IqTotal = Sat16(m_.IqTotal + StagePoints);
  StagePoints = 0;
  if (!m_.IqMode) host_.showModal(Window::PassForm);
  m_.CurrentStage = Sat16(m_.CurrentStage + 1);
  LoadStage();
}

void StageController::Command2_Click() {
  if (host_.messageBox(u"本当にギブアップしますか？", u"Zelmora", MsgButtons::YesNo) != MsgResult::Yes) return;
  if (m_.IqMode) {
    Ok(host_, u"ＩＱ診断結果発表！！", u"Zelmora");
    host_.closeWindow(Window::MainForm);
    host_.showModeless(Window::IQForm);
  } else {
    host_.closeWindow(Window::MainForm);
    host_.showModeless(Window::StartForm);
  }
  m_.CurrentStage = 1;
  m_.IqMode = false;
}

void StageController::Command3_Click() {
  // Counted before loading, so that LoadStage treats this as a retry; game mode drops the count
  // afterwards and an IQ run keeps it for the clear.
  m_.RetryCount = Sat16(m_.RetryCount + 1);
  LoadStage();
  if (!m_.IqMode) m_.RetryCount = 0;
}

void StageController::Timer1_Timer() { Tick(host_, kLabel1, TickCount, StagePalette); }

// Each move takes two waits of a second, one with the tile marked purple and one after its flip,
// so 5 moves last about ten seconds. Tiles, retry and menu are disabled meanwhile, as a click or a
// reload would upset the board that the stored moves rely on.
void StageController::ShowSolution() {
  if (host_.messageBox(u"答えを見ますか？", u"Zelmora", MsgButtons::YesNo) != MsgResult::Yes) {
    m_.SolutionMode = false;
    return;
  }
  // Copied before any wait, as session_ itself changes if the window is loaded again.
  const unsigned session = session_;
  for (int i = 0; i < kTileCount; ++i) {
    host_.setVisible(Tile(i), false);
    host_.setEnabled(Tile(i), false);
    host_.setVisible(Overlay(i), true);
  }
  host_.setEnabled(kCommand3, false);
  host_.setEnabled(kMenu, false);

  // The player may give up or close the window while the replay waits; from
  // then on the replay must not touch the window it was showing.
  const auto stillOpen = [this, session] { return StillOpen(session); };
  const int moves = m_.StageRec.MinCount;
  for (int k = 0; k < moves; ++k) {
    const int j = m_.StageRec.Solution[static_cast<std::size_t>(k)];
    host_.setPicture(Overlay(j), Picture::Purple);
    if (!m_.WaitSeconds(host_, 1.0f, stillOpen)) {
      // SolutionMode is shared state that outlasts the window; left set, it would turn the next
      // stage load into a replay.
      m_.SolutionMode = false;
      return;
    }
    Command1_Click(j);
    if (!m_.WaitSeconds(host_, 1.0f, stillOpen)) {
      m_.SolutionMode = false;
      return;
    }
  }

  for (int i = 0; i < kTileCount; ++i) {
    host_.setVisible(Tile(i), true);
    host_.setEnabled(Tile(i), true);
    host_.setVisible(Overlay(i), false);
  }
  host_.setEnabled(kCommand3, true);
  // Has to come before LoadStage, which would otherwise offer the solution again; the reload then
  // replaces the completed board with the starting one.
  m_.SolutionMode = false;
  LoadStage();
  host_.setEnabled(kMenu, true);
}

void StageController::mnuRestart_Click() { passwords_.Continue(*this); }

void StageController::mnuStage_Click() { host_.showModal(Window::JyouhouForm); }

void StageController::mnuOption_Click() { host_.showModal(Window::OptionForm); }

void StageController::mnuEnd_Click() {
  if (host_.messageBox(u"終了しますか？", u"Zelmora", MsgButtons::YesNo) == MsgResult::Yes) host_.endProgram(0);
}

void StageController::hgd_Click() { host_.openHelp(m_.HelpFile); }

void StageController::mnuVar_Click() { host_.showModal(Window::About); }

}  // namespace zelmora
