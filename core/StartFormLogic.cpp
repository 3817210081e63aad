/*
 * Runs the title window: a timer steps the label's colours, and buttons and menu items share two
 * routines that swap this window for the game window.
 */
#include "StartFormLogic.h"

#include "ColourCycle.h"

namespace zelmora {

void StartFormLogic::Form_Load() { TickCount = 0; }

void StartFormLogic::Timer2_Timer() { Tick(host_, Id(Control::Label1), TickCount, TitlePalette); }

void StartFormLogic::Command1_Click() { StartGame(); }
void StartFormLogic::Command2_Click() { StartIqDiagnosis(); }
void StartFormLogic::mnuStart_Click() { StartGame(); }
void StartFormLogic::mnuIq_Click() { StartIqDiagnosis(); }

// Quitting from the title window asks nothing.
void StartFormLogic::mnuEnd_Click() { host_.endProgram(0); }

void StartFormLogic::StartGame() {
  Close();
  host_.showModeless(Window::MainForm);
}

void StartFormLogic::StartIqDiagnosis() {
  // Set before the game window is shown, so its loading already finds them.
  m_.IqMode = true;
  m_.IqTotal = 0;
  Close();
  host_.showModeless(Window::MainForm);
}

}  // namespace zelmora
