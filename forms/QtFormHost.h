// The window operations of the game carried out with Qt Widgets: creating,
// showing and closing the nine windows, message boxes, control updates and
// the waits of the solution replay.
#pragma once

#include <array>
#include <vector>

#include <QPointer>

#include "FormHost.h"

class QEventLoop;
class QWidget;

namespace zelmora {
class Game;
}

namespace zelmora::forms {

class FormBase;
class HelpWindow;

// Builds window `w` as the layout describes it, without running Form_Load.
// Dialogs are placed over `parent` when one is given.
FormBase* CreateForm(Window w, Game& game, QWidget* parent);

class QtFormHost final : public FormHost {
 public:
  QtFormHost();
  ~QtFormHost() override;
  QtFormHost(const QtFormHost&) = delete;
  QtFormHost& operator=(const QtFormHost&) = delete;

  // The game whose handlers the windows call; set once, before Main.
  void attach(Game& game);

  // The open window `w`, or nullptr.
  FormBase* form(Window w) const;
  bool ended() const { return ended_; }
  int exitCode() const { return exitCode_; }
  HelpWindow* helpWindow() const;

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

  void processEvents() override;
  void waitEvents(std::chrono::milliseconds span) override;

  void setApplicationTitle(std::u16string_view title) override;
  void openHelp(const std::string& path) override;
  void endProgram(int exitCode = 0) override;

 private:
  struct Entry {
    FormBase* form = nullptr;
    QPointer<QWidget> widget;
    bool modal = false;
  };

  FormBase* open(Window w, bool modal);
  void forget(Window w);
  void closedByPlayer(Window w);
  void wake();
  QObject* find(ControlId id) const;
  QWidget* dialogParent() const;
  QWidget* messageParent() const;

  Game* game_ = nullptr;
  std::array<Entry, kWindowCount> open_{};
  std::vector<Window> order_;
  std::vector<QEventLoop*> waits_;
  QPointer<HelpWindow> help_;
  bool ended_ = false;
  int exitCode_ = 0;
};

}  // namespace zelmora::forms
