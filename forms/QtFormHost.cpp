// Qt side of the window operations. Windows are created when shown and
// destroyed when closed; a closed window leaves the registry at once, so the
// game never reaches a window that is on its way out.
#include "QtFormHost.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "widgets/FormBase.h"
#include "widgets/FormFactory.h"
#include "help/HelpWindow.h"
#include "widgets/MessageBox.h"
#include "desktop/Placement.h"
#include "desktop/BringForward.h"
#include "desktop/X11WindowManager.h"

namespace zelmora::forms {
namespace {

std::size_t Slot(Window w) { return static_cast<std::size_t>(w); }

QString FromUtf16(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

QColor Colour(Rgb rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

bool OwnedByMainForm(Window w) {
  return w == Window::JyouhouForm || w == Window::OptionForm || w == Window::PasswdForm ||
         w == Window::SelectForm || w == Window::PassForm || w == Window::About;
}

}  // namespace

QtFormHost::QtFormHost() : refocus_(std::make_unique<QTimer>()), modalBack_(std::make_unique<QTimer>()) {
  // Several runs close the game window before they open the title window;
  // the program ends where the game says so, not when no window is open.
  QApplication::setQuitOnLastWindowClosed(false);
  refocus_->setSingleShot(true);
  refocus_->setInterval(0);
  QObject::connect(refocus_.get(), &QTimer::timeout, [this] { refocus(); });
  // The dialog comes back once the desktop has done with the focus change.
  modalBack_->setSingleShot(true);
  modalBack_->setInterval(0);
  QObject::connect(modalBack_.get(), &QTimer::timeout, [this] { bringModalBack(); });
  QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, modalBack_.get(),
                   [this](QWindow* focused) { keepModalInFront(focused); });
}

QtFormHost::~QtFormHost() {
  delete help_.data();
  for (Entry& entry : open_) {
    if (!entry.widget) continue;
    entry.form->onClose(nullptr);
    entry.form->quieten();
    delete entry.widget.data();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtFormHost::attach(FormFactory& forms, FormLoader& loader) {
  forms_ = &forms;
  loader_ = &loader;
}

FormBase* QtFormHost::form(Window w) const {
  const Entry& entry = open_[Slot(w)];
  return entry.widget ? entry.form : nullptr;
}

HelpWindow* QtFormHost::helpWindow() const { return help_.data(); }

bool QtFormHost::isOpen(Window w) const { return form(w) != nullptr; }

QWidget* QtFormHost::dialogParent() const {
  if (FormBase* main = form(Window::MainForm)) return &main->window();
  return messageParent();
}

QWidget* QtFormHost::messageParent() const {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    if (FormBase* open = form(*it); open && open->window().isVisible()) return &open->window();
  }
  return nullptr;
}

FormBase* QtFormHost::open(Window w, bool modal) {
  QWidget* parent = OwnedByMainForm(w) ? dialogParent() : nullptr;
  if (parent) {
    // Anything may have closed meanwhile.
    AwaitPlace(*parent);
    parent = dialogParent();
  }
  FormBase* created = forms_->create(w, parent);
  QWidget& window = created->window();
  if (modal) {
    // Known before the window is first made, so that the desktop hears of it
    // from the start: Qt tells an X11 window manager in the window's state
    // and, from 6.8 on, a Wayland compositor that offers xdg_wm_dialog_v1
    // when it makes the window's toplevel.
    window.setWindowModality(Qt::ApplicationModal);
  } else {
    window.setAttribute(Qt::WA_DeleteOnClose);
  }
  // The dialogs open on the game window, the others on the screen.
  created->prepareFrame();
  PlaceCentred(window, parent);
  created->onClose([this, created] { close(*created, Closing::ByPlayer); });
  open_[Slot(w)] = {created, &window, modal};
  order_.push_back(w);
  return created;
}

void QtFormHost::close(FormBase& form, Closing why) {
  const Window w = form.id();
  Entry& entry = open_[Slot(w)];
  if (entry.form != &form || !entry.widget) return;
  const bool modal = entry.modal;
  entry = {};
  order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
  form.quieten();
  if (why == Closing::ByGame) {
    // A modal dialog ends its loop and showModal destroys it; any other window
    // destroys itself once closed.
    auto* dialog = qobject_cast<QDialog*>(&form.window());
    if (modal && dialog) {
      dialog->done(QDialog::Accepted);
    } else {
      form.window().close();
    }
  }
  wake();
  if (why == Closing::ByPlayer &&
      std::none_of(open_.begin(), open_.end(), [](const Entry& e) { return !e.widget.isNull(); })) {
    endProgram(0);
  }
}

void QtFormHost::showModal(Window w) {
  if (ended_ || !forms_ || isOpen(w)) return;
  FormBase* created = open(w, true);
  QPointer<QWidget> window = &created->window();
  loader_->FormLoad(w);
  auto* dialog = qobject_cast<QDialog*>(window.data());
  if (dialog && isOpen(w) && !ended_) {
    keepInFront(*dialog);
    dialog->exec();
  }
  if (window) {
    close(*created, Closing::ModalEnded);
    delete window.data();
  }
  refocusSoon();
}

void QtFormHost::showModeless(Window w) {
  if (ended_ || !forms_) return;
  if (FormBase* already = form(w)) {
    already->window().raise();
    return;
  }
  // The new window takes the focus itself.
  refocus_->stop();
  FormBase* created = open(w, false);
  QPointer<QWidget> window = &created->window();
  loader_->FormLoad(w);
  if (window && isOpen(w) && !ended_) window->show();
}

void QtFormHost::bringForward(const QString& startupId, const QString& activationToken) {
  if (ended_) return;
  if (QWidget* top = topWindow()) BringForward(*top, startupId, activationToken);
}

void QtFormHost::closeWindow(Window w) {
  if (FormBase* closing = form(w)) close(*closing, Closing::ByGame);
}

void QtFormHost::wake() {
  for (QEventLoop* loop : waits_) loop->quit();
}

MsgResult QtFormHost::messageBox(std::u16string_view text, std::u16string_view title, MsgButtons buttons) {
  const MsgResult declined = buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
  if (ended_) return declined;
  MsgResult answer = declined;
  if (QWidget* owner = messageParent()) AwaitPlace(*owner);
  if (ended_) return declined;
  {
    MessageBox box(messageParent(), FromUtf16(text), FromUtf16(title), buttons);
    keepInFront(box);
    box.exec();
    answer = box.answer();
  }
  refocusSoon();
  return ended_ ? declined : answer;
}

void QtFormHost::keepModalInFront(QWindow* focused) {
  QWidget* modal = QApplication::activeModalWidget();
  if (ended_ || !modal || !modal->windowHandle()) return;
  if (!focused) {
    // A window manager may answer a click on a blocked window by giving the
    // focus to no window at all (openbox 3.6.1-12): once it has said so,
    // the modal window is asked back when no window is active and the
    // pointer lies over one of the game's.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      QTimer::singleShot(100, modalBack_.get(), [this] { reclaimFocus(); });
    }
    return;
  }
  // The modal window's own pop-ups (a list's drop-down) are its own.
  for (const QWindow* window = focused; window; window = window->transientParent()) {
    if (window == modal->windowHandle()) return;
  }
  const bool blockedGameWindow =
      std::any_of(open_.begin(), open_.end(),
                  [focused](const Entry& e) { return e.widget && e.widget->windowHandle() == focused; }) ||
      (help_ && help_->windowHandle() == focused);
  if (blockedGameWindow) modalBack_->start();
}

void QtFormHost::keepInFront(QWidget& modal) {
  modal.winId();
  // An X11 window manager that minimises it says so; it comes back at once,
  // as the window under it would otherwise sit deaf in front of the player.
  QObject::connect(modal.windowHandle(), &QWindow::windowStateChanged, modalBack_.get(),
                   [this](Qt::WindowState state) {
                     if (state == Qt::WindowMinimized) modalBack_->start();
                   });
}

void QtFormHost::reclaimFocus() {
  QWidget* modal = QApplication::activeModalWidget();
  if (ended_ || !modal || QGuiApplication::focusWindow() || !NoWindowActive()) return;
  const bool overGame = std::any_of(open_.begin(), open_.end(), [modal](const Entry& e) {
    return e.widget && e.widget != modal && PointerOver(*e.widget);
  });
  if (!overGame) return;
  ActivateAt(*modal, 0);  // 0: the present moment
  modalBack_->start();
}

void QtFormHost::bringModalBack() {
  QWidget* modal = QApplication::activeModalWidget();
  if (ended_ || !modal || !modal->isVisible()) return;
  if (!modal->isMinimized() && QGuiApplication::focusWindow() == modal->windowHandle()) return;
  if (modal->isMinimized()) modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
  modal->raise();
  // Asked for while the game has the focus, which every desktop grants; it
  // brings a minimised window back as well.
  modal->activateWindow();
}

QWidget* QtFormHost::topWindow() const {
  QWidget* top = QApplication::activeModalWidget();
  return top ? top : messageParent();
}

void QtFormHost::refocusSoon() {
  if (ended_) return;
  refocusTarget_ = topWindow();
  refocus_->start();
}

void QtFormHost::refocus() {
  // Modal windows are only ever closed by the player's own key or click, so
  // the game is the application in use and may take the focus back; but a
  // window of the game that has the focus already keeps it, and a window
  // opened meanwhile takes it itself.
  QWidget* top = topWindow();
  if (ended_ || !top || top != refocusTarget_ || !top->isVisible()) return;
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return;
  if (QWindow* handle = top->windowHandle()) handle->requestActivate();
  if (QWidget* focus = top->focusWidget(); focus && !focus->hasFocus()) focus->setFocus(Qt::ActiveWindowFocusReason);
}

void QtFormHost::setText(ControlId id, std::u16string_view text) {
  if (FormBase* owner = form(id.window)) owner->setControlText(id.control, id.index, FromUtf16(text));
}

void QtFormHost::setTextColour(ControlId id, Rgb colour) {
  if (FormBase* owner = form(id.window)) owner->setControlColour(id.control, id.index, Colour(colour));
}

void QtFormHost::setPicture(ControlId id, Picture picture) {
  if (FormBase* owner = form(id.window)) owner->setControlPicture(id.control, id.index, picture);
}

void QtFormHost::setVisible(ControlId id, bool visible) {
  if (FormBase* owner = form(id.window)) owner->setControlVisible(id.control, id.index, visible);
}

void QtFormHost::setEnabled(ControlId id, bool enabled) {
  if (FormBase* owner = form(id.window)) owner->setControlEnabled(id.control, id.index, enabled);
}

void QtFormHost::setChecked(ControlId id, bool checked) {
  if (FormBase* owner = form(id.window)) owner->setControlChecked(id.control, id.index, checked);
}

void QtFormHost::setItems(ControlId id, const std::vector<std::u16string>& items) {
  FormBase* owner = form(id.window);
  if (!owner) return;
  QStringList list;
  for (const std::u16string& item : items) list.append(FromUtf16(item));
  owner->setControlItems(id.control, id.index, list);
}

void QtFormHost::setTimerRunning(ControlId id, bool running) {
  if (FormBase* owner = form(id.window)) owner->setTimerRunning(id.control, running);
}

void QtFormHost::waitEvents(std::chrono::milliseconds span) {
  if (ended_) return;
  // A local loop sleeps until the timer or the next event: the replay's waits
  // cost no processor time.
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(std::max(span, std::chrono::milliseconds(0)));
  waits_.push_back(&loop);
  loop.exec();
  waits_.erase(std::remove(waits_.begin(), waits_.end(), &loop), waits_.end());
}

void QtFormHost::setApplicationTitle(std::u16string_view title) { QCoreApplication::setApplicationName(FromUtf16(title)); }

bool QtFormHost::openHelp(const std::string& path) {
  const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  const bool opening = !help_;
  if (opening) {
    if (QWidget* owner = dialogParent()) AwaitPlace(*owner);
    help_ = new HelpWindow();
  }
  // A help file that cannot be shown safely is as good as missing.
  if (!help_->openContents(file)) {
    if (opening) delete help_.data();
    return false;
  }
  // It opens on the game window it was asked from, like the game's dialogs.
  if (opening) PlaceCentred(*help_, dialogParent());
  refocus_->stop();
  help_->show();
  help_->raise();
  help_->activateWindow();
  // The page takes the keyboard with a caret at its start, as a document
  // does: a reader reads it from there line by line, and Tab reaches its
  // links.
  help_->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
  help_->setFocus(Qt::ActiveWindowFocusReason);
  return true;
}

void QtFormHost::endProgram(int exitCode) {
  if (!ended_) exitCode_ = exitCode;
  ended_ = true;
  wake();
  QCoreApplication::exit(exitCode_);
}

}  // namespace zelmora::forms
