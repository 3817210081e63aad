// The window operations of the game carried out with Qt Widgets: the life of
// the nine windows (creating, showing, closing, which one is on top), message
// boxes, the waits of the solution replay and the end of the program. What an
// operation does to a single control is the window's own business
// (ControlRegistry).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QPointer>
#include <QString>

#include "FormHost.h"

class QEventLoop;
class QTimer;
class QWidget;
class QWindow;

namespace zelmora::forms {

class FormBase;
class FormFactory;
class HelpWindow;

class QtFormHost final : public FormHost {
 public:
  QtFormHost();
  ~QtFormHost() override;
  QtFormHost(const QtFormHost&) = delete;
  QtFormHost& operator=(const QtFormHost&) = delete;

  // Where the windows come from, and who loads each once it is created; set
  // once, before Main.
  void attach(FormFactory& forms, FormLoader& loader);

  // The open window `w`, or nullptr.
  FormBase* form(Window w) const;
  bool ended() const { return ended_; }
  int exitCode() const { return exitCode_; }
  HelpWindow* helpWindow() const;

  // A second start of the game asked for it: the window on top of the game
  // comes forward and gets the focus; nothing else changes.
  void bringForward(const QString& startupId, const QString& activationToken);

  void showModal(Window w) override;
  void showModeless(Window w) override;
  void closeWindow(Window w) override;
  bool isOpen(Window w) const override;

  MsgResult messageBox(std::u16string_view text, std::u16string_view title, MsgButtons buttons) override;

  void setText(ControlId id, std::u16string_view text) override;
  void setTextColour(ControlId id, Rgb colour) override;
  void setPicture(ControlId id, Picture picture) override;
  void setVisible(ControlId id, bool visible) override;
  void setEnabled(ControlId id, bool enabled) override;
  void setChecked(ControlId id, bool checked) override;
  void setItems(ControlId id, const std::vector<std::u16string>& items) override;
  void setTimerRunning(ControlId id, bool running) override;

  void waitEvents(std::chrono::milliseconds span) override;

  void setApplicationTitle(std::u16string_view title) override;
  bool openHelp(const std::string& path) override;
  void endProgram(int exitCode = 0) override;

 private:
  struct Entry {
    FormBase* form = nullptr;
    QPointer<QWidget> widget;
    bool modal = false;
  };
  enum class Closing {
    ByGame,      // closeWindow: the game is done with it
    ByPlayer,    // a close event the game did not ask for: the window's frame
    ModalEnded,  // the modal loop of showModal has returned
  };

  FormBase* open(Window w, bool modal);
  // The one way a window closes. It leaves the registry before anything else
  // happens, so the game never reaches a window on its way out, and a close
  // event for a window that has already left is ignored.
  void close(FormBase& form, Closing why);
  void wake();
  // Once the event loop runs again, gives the window now on top of the game
  // the focus back: some window managers leave it on a modal window that is
  // gone, above all when two close together.
  void refocusSoon();
  void refocus();
  // A window of the game the modal window on top blocks took the focus:
  // a click on it, or the desktop giving it the focus. A desktop that
  // lets a modal dialog be minimised, or is not told it is modal (kwin),
  // would leave the game deaf behind it; the dialog comes back instead,
  // in front and active, so that its keys (Escape) work again.
  void keepModalInFront(QWindow* focused);
  // Watches a modal window about to be shown for being minimised.
  void keepInFront(QWidget& modal);
  void bringModalBack();
  // The modal window back where the window manager left no window active
  // after a click on a window it blocks.
  void reclaimFocus();
  // A modal window or message box, else the game window opened last.
  QWidget* topWindow() const;
  QWidget* dialogParent() const;
  QWidget* messageParent() const;

  FormFactory* forms_ = nullptr;
  FormLoader* loader_ = nullptr;
  std::array<Entry, kWindowCount> open_{};
  std::vector<Window> order_;
  std::vector<QEventLoop*> waits_;
  QPointer<HelpWindow> help_;
  std::unique_ptr<QTimer> refocus_;
  QPointer<QWidget> refocusTarget_;
  std::unique_ptr<QTimer> modalBack_;
  bool ended_ = false;
  int exitCode_ = 0;
};

}  // namespace zelmora::forms
