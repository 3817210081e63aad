// The window operations the game rules use. The Qt windows implement them for
// play; the tests implement them with a fake that records what a player sees.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

enum class Window : std::uint8_t {
  StartForm,
  MainForm,
  JyouhouForm,
  OptionForm,
  PasswdForm,
  SelectForm,
  PassForm,
  IQForm,
  About,
};
inline constexpr int kWindowCount = 9;

enum class Control : std::uint8_t {
  Form,  // the window itself
  Label1,
  Label2,
  Label3,
  Label4,
  Label5,
  Label6,
  Command1,
  Command2,
  Command3,
  Image1,
  ImgBlue,
  ImgRed,
  ImgPurple,
  Text1,
  combo1,
  Frame1,
  Option1,
  Timer1,
  Timer2,
  mnuMenu,
  mnuStart,
  mnuIq,
  mnuRestart,
  mnuStage,
  mnuOption,
  mnuEnd,
  mnuHelp,
  hgd,
  mnuVar,
};

// One control of one window; index is the element of a control array (0 otherwise).
struct ControlId {
  Window window;
  Control control;
  std::int16_t index = 0;
  friend bool operator==(const ControlId&, const ControlId&) = default;
};

enum class Picture : std::uint8_t { Blue, Red, Purple };
enum class MsgButtons : std::uint8_t { Ok, YesNo };
enum class MsgResult : std::uint8_t { Ok, Yes, No };

// Colour as 0xRRGGBB.
using Rgb = std::uint32_t;

class FormHost {
 public:
  virtual ~FormHost() = default;

  // Creates the window, runs its Form_Load and returns when it has closed.
  virtual void showModal(Window w) = 0;
  // Creates the window, runs its Form_Load and shows it; returns at once.
  virtual void showModeless(Window w) = 0;
  // Closes (and destroys) the window; nothing happens if it is not open.
  virtual void closeWindow(Window w) = 0;
  virtual bool isOpen(Window w) const = 0;

  virtual MsgResult messageBox(std::u16string_view text, std::u16string_view title, MsgButtons buttons) = 0;

  virtual void setText(ControlId id, std::u16string_view text) = 0;
  virtual void setTextColour(ControlId id, Rgb colour) = 0;
  virtual void setPicture(ControlId id, Picture picture) = 0;
  virtual void setVisible(ControlId id, bool visible) = 0;
  virtual void setEnabled(ControlId id, bool enabled) = 0;
  virtual void setChecked(ControlId id, bool checked) = 0;
  virtual void setItems(ControlId id, const std::vector<std::u16string>& items) = 0;
  virtual void setTimerRunning(ControlId id, bool running) = 0;

  // Handles window events as they come, sleeping in between, until `span` has
  // passed or the host is woken early (a window closed, the program ending).
  virtual void waitEvents(std::chrono::milliseconds span) = 0;

  virtual void setApplicationTitle(std::u16string_view title) = 0;
  // Opens the contents page of a help file; false when there is no such file.
  virtual bool openHelp(const std::string& path) = 0;
  // Ends the program once the current handler has returned.
  virtual void endProgram(int exitCode = 0) = 0;
};

// All a host needs of the game: a window it has just created gets its
// Form_Load before it is shown.
class FormLoader {
 public:
  virtual ~FormLoader() = default;
  virtual void FormLoad(Window w) = 0;
};

}  // namespace zelmora
