#include "Game.h"

#include "ColourCycle.h"

namespace zelmora {

Game::Game(Module1& m, FormHost& h) : module(m), host(h), passwords(m, h), mainForm(m, h, passwords) {}

void Game::FormLoad(Window w) {
  switch (w) {
    case Window::StartForm:
      StartForm_Load();
      break;
    case Window::MainForm:
      mainForm.Form_Load();
      break;
    case Window::JyouhouForm:
      JyouhouForm_Load();
      break;
    case Window::OptionForm:
      OptionForm_Load();
      break;
    case Window::SelectForm:
      passwords.SelectForm_Load();
      break;
    case Window::PassForm:
      PassForm_Load();
      break;
    case Window::IQForm:
      IQForm_Load();
      break;
    case Window::PasswdForm:
    case Window::About:
      break;
  }
}

void Game::StartForm_Load() { StartTickCount = 0; }

void Game::StartForm_Timer2_Timer() {
  Tick(host, {Window::StartForm, Control::Label1}, StartTickCount, TitlePalette);
}

void Game::StartGame() {
  host.closeWindow(Window::StartForm);
  host.showModeless(Window::MainForm);
}

void Game::StartIqDiagnosis() {
  module.IqMode = true;
  module.IqTotal = 0;
  host.closeWindow(Window::StartForm);
  host.showModeless(Window::MainForm);
}

void Game::StartForm_mnuEnd_Click() { host.endProgram(0); }

void Game::JyouhouForm_Load() {
  const StageRecord& r = module.StageRec;
  const auto label = [this](Control c, std::u16string_view text) { host.setText({Window::JyouhouForm, c}, text); };
  label(Control::Label1, Decimal(r.StageNo));
  label(Control::Label6, Decimal(module.Difficulty + 1));
  label(Control::Label2, Decimal(r.MinCount));
  label(Control::Label3,
        module.IqMode ? std::u16string(u"∞") : Decimal(static_cast<long>(ClickLimit(r.MinCount, module.ClearFactor))));
  // StageNo was checked to be 1..36 when the record was read.
  label(Control::Label5, module.Passwords[static_cast<std::size_t>(r.StageNo - 1)]);
}

void Game::JyouhouForm_Command1_Click() { host.closeWindow(Window::JyouhouForm); }

void Game::OptionForm_Load() {
  host.setChecked({Window::OptionForm, Control::Option1, module.Difficulty}, true);
}

void Game::OptionForm_Option1_Click(int k) {
  static constexpr float kFactors[] = {3.0f, 1.5f, 1.0f};
  if (k < 0 || k > 2) return;
  module.ClearFactor = kFactors[k];
  module.Difficulty = static_cast<std::int16_t>(k);
}

void Game::OptionForm_Command1_Click() {
  host.closeWindow(Window::OptionForm);
  host.showModal(Window::JyouhouForm);
}

void Game::PasswdForm_Command1_Click(std::u16string_view text) { passwords.ResolvePassword(text); }

bool Game::PasswdForm_Text1_KeyPress(int key, std::u16string_view text) {
  if (key != 13) return false;
  passwords.ResolvePassword(text);
  return true;
}

void Game::SelectForm_Command1_Click(std::u16string_view item) { passwords.SelectStage(item); }

void Game::PassForm_Load() {
  host.setText({Window::PassForm, Control::Label1},
               u"パスワード ：  " + module.Passwords[static_cast<std::size_t>(module.CurrentStage)]);
  host.setText({Window::PassForm, Control::Label2},
               module.MinClearFlag ? u"最小カウントでクリアーです。" : u"クリアーです。");
  module.MinClearFlag = false;
}

void Game::PassForm_Command1_Click() { host.closeWindow(Window::PassForm); }

void Game::IQForm_Load() {
  host.setEnabled({Window::IQForm, Control::Command1}, false);
  IqTickCount = 0;
  IqShownValue = 0;
  host.setTimerRunning({Window::IQForm, Control::Timer1}, false);
}

void Game::IQForm_Timer2_Timer() {
  host.setText({Window::IQForm, Control::Label1}, Decimal(IqShownValue));
  if (IqShownValue == module.IqTotal) {
    host.setTimerRunning({Window::IQForm, Control::Timer1}, true);
    host.setTimerRunning({Window::IQForm, Control::Timer2}, false);
    host.setEnabled({Window::IQForm, Control::Command1}, true);
  }
  IqShownValue = Sat16(IqShownValue + 1);
}

void Game::IQForm_Timer1_Timer() { Tick(host, {Window::IQForm, Control::Label1}, IqTickCount, TitlePalette); }

void Game::IQForm_Command1_Click() {
  host.closeWindow(Window::IQForm);
  host.showModeless(Window::StartForm);
}

void Game::About_Command1_Click() { host.closeWindow(Window::About); }

}  // namespace zelmora
