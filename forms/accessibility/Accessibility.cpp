// Qt tells a screen reader of every child widget of every window it has
// made, shown or not, in the order the widgets were created: the game window
// would read its 25 hidden replay pictures, its three picture holders below
// the client area and its tiles column by column, and a closed window would
// stay in the list. The interfaces here list what shows, as the eye reads it.
#include "accessibility/Accessibility.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QFocusFrame>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextDocument>
#include <QWindow>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include "widgets/ClientArea.h"
#include "widgets/DialogForm.h"
#include "help/HelpWindow.h"
#include "widgets/MenuForm.h"
#include "widgets/MessageBox.h"
#include "widgets/Mnemonics.h"
#include "widgets/PictureBox.h"
#include "accessibility/BoardTable.h"

namespace zelmora::forms {
namespace {

// Where the text engine's document starts and ends a frame, such as a table.
constexpr char16_t kFrameStart = u'\xFDD0';
constexpr char16_t kFrameEnd = u'\xFDD1';

// Pictures with no name, and controls the client area cuts off, are not
// there for a reader.
bool Decoration(const QWidget& widget) {
  if (qobject_cast<const PictureBox*>(&widget)) {
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget));
    if (!picture || picture->text(QAccessible::Name).isEmpty()) return true;
  }
  const QWidget* parent = widget.isWindow() ? nullptr : widget.parentWidget();
  return parent && !parent->rect().intersects(widget.geometry());
}

// The children of `container` a player can see, in reading order: top to
// bottom, and left to right along a row. The tiles and pictures of a board
// are one child, the board, in the place they take together.
QList<QAccessibleInterface*> ShownChildren(const QWidget& container) {
  struct Entry {
    QRect place;
    QObject* object;
  };
  std::vector<Entry> entries;
  auto* board = container.findChild<BoardTable*>(QString(), Qt::FindDirectChildrenOnly);
  QRect boardPlace;
  for (QObject* object : container.children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow() || child->isHidden() || qobject_cast<QMenu*>(child) ||
        qobject_cast<QFocusFrame*>(child) || Decoration(*child)) {
      continue;
    }
    if (board && board->holds(child)) {
      boardPlace |= child->geometry();
      continue;
    }
    entries.push_back({child->geometry(), child});
  }
  if (board && !boardPlace.isNull()) entries.push_back({boardPlace, board});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.place.top() != b.place.top()) return a.place.top() < b.place.top();
    return a.place.left() < b.place.left();
  });
  QList<QAccessibleInterface*> children;
  for (const Entry& entry : entries) {
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(entry.object)) children.append(iface);
  }
  return children;
}

// A window, or an area of one, that lists only what shows.
class ContainerAccessible : public QAccessibleWidget {
 public:
  ContainerAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  int childCount() const override { return static_cast<int>(ShownChildren(*widget()).size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QAccessibleInterface*> children = ShownChildren(*widget());
    return index >= 0 && index < children.size() ? children.at(index) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    return static_cast<int>(ShownChildren(*widget()).indexOf(const_cast<QAccessibleInterface*>(child)));
  }

  QString text(QAccessible::Text t) const override {
    // A dialog describes itself by what it shows, which a reader says with
    // its title when it opens. (An alert's message is a label of its own,
    // which a reader says with the alert already.)
    if (t == QAccessible::Description && role() == QAccessible::Dialog && widget()->accessibleDescription().isEmpty()) {
      QStringList said;
      QList<QAccessibleInterface*> told;
      Contents(*const_cast<ContainerAccessible*>(this), said, told);
      if (!said.isEmpty() && said.last().endsWith(u'、')) said.last().chop(1);
      return said.join(QString());
    }
    return QAccessibleWidget::text(t);
  }

 private:
  // The texts under `container`, in reading order: a caption with the value
  // it labels ("ステージ ：1"), each item ended as a sentence is.
  static void Contents(QAccessibleInterface& container, QStringList& said, QList<QAccessibleInterface*>& told) {
    for (int i = 0; i < container.childCount(); ++i) {
      QAccessibleInterface* child = container.child(i);
      if (!child || told.contains(child)) continue;
      if (child->role() != QAccessible::StaticText) {
        if (child->role() == QAccessible::Grouping || child->role() == QAccessible::Client) {
          // A group of choices says its name before what it holds.
          if (const QString group = child->text(QAccessible::Name).trimmed(); !group.isEmpty()) said.append(group + u'、');
          Contents(*child, said, told);
        }
        continue;
      }
      told.append(child);
      QString item = child->text(QAccessible::Name).trimmed();
      for (const auto& [labelled, relation] : child->relations(QAccessible::Labelled)) {
        Q_UNUSED(relation);
        if (labelled->role() != QAccessible::StaticText || told.contains(labelled)) continue;
        told.append(labelled);
        item += labelled->text(QAccessible::Name).trimmed();
      }
      if (item.isEmpty()) continue;
      if (!item.endsWith(u'。') && !item.endsWith(u'！') && !item.endsWith(u'？') && !item.endsWith(u'!')) item += u'、';
      said.append(item);
    }
  }
};

// A group of choices (a group box): named by its title, which a reader
// says once as the focus comes into the group. Qt makes it a panel, which a
// reader calls one aloud; a filler is a group whose name alone is said.
class GroupAccessible : public ContainerAccessible {
 public:
  explicit GroupAccessible(QGroupBox* group) : ContainerAccessible(group, QAccessible::Client) {}
  QString text(QAccessible::Text t) const override {
    auto* group = qobject_cast<QGroupBox*>(widget());
    if (t == QAccessible::Name && group) return PlainName(group->title());
    return ContainerAccessible::text(t);
  }
};

// A choice of a group: a radio button named by its text, its group being
// its parent rather than its label, so that a reader says the group once
// as the focus comes in and not again at every choice.
class ChoiceAccessible : public QAccessibleWidget {
 public:
  explicit ChoiceAccessible(QRadioButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {
    addControllingSignal(QStringLiteral("toggled(bool)"));
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return PlainName(button()->text());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button()->isChecked();
    return state;
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> kept;
    for (const auto& relation : QAccessibleWidget::relations(match)) {
      if (relation.second == QAccessible::Label && qobject_cast<QGroupBox*>(relation.first->object())) continue;
      kept.append(relation);
    }
    return kept;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      if (button()->isEnabled()) QMetaObject::invokeMethod(button(), &QAbstractButton::click, Qt::QueuedConnection);
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

// A message box: an alert whose text is its message, which a reader says
// once with its title when the box appears, as the text of the alert itself
// (a reader that reads the box's labels finds the same words there).
class AlertAccessible : public ContainerAccessible, public QAccessibleTextInterface {
 public:
  explicit AlertAccessible(QMessageBox* box) : ContainerAccessible(box, QAccessible::AlertMessage) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return ContainerAccessible::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override { return ContainerAccessible::text(t); }
  QString text(int startOffset, int endOffset) const override {
    const QString all = message();
    const auto start = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    const auto end = std::clamp(endOffset < 0 ? static_cast<int>(all.size()) : endOffset, start, static_cast<int>(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(message().size()); }
  int selectionCount() const override { return 0; }
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = std::max(offset, characterCount());
    return {};
  }

 private:
  QString message() const {
    auto* box = qobject_cast<QMessageBox*>(widget());
    return box ? box->text() : QString();
  }
};

// A link of the help page: the span of text an anchor covers.
struct PageLink {
  int start = 0;
  int end = 0;
  QString href;
};

// The page's links in reading order, the fragments of one anchor joined.
std::vector<PageLink> LinksOf(const QTextDocument& document) {
  std::vector<PageLink> links;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (!fragment.isValid() || !format.isAnchor() || format.anchorHref().isEmpty()) continue;
      const int start = fragment.position();
      const int end = start + fragment.length();
      if (!links.empty() && links.back().end == start && links.back().href == format.anchorHref()) {
        links.back().end = end;
      } else {
        links.push_back({start, end, format.anchorHref()});
      }
    }
  }
  return links;
}

// The link the page's selection is on, as Tab selects one; -1 for none.
int SelectedLink(const HelpWindow& help) {
  const QTextCursor cursor = help.textCursor();
  if (!cursor.hasSelection()) return -1;
  const std::vector<PageLink> links = LinksOf(*help.document());
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i].start == cursor.selectionStart() && links[i].end == cursor.selectionEnd()) return static_cast<int>(i);
  }
  return -1;
}

// A link of the page, a child of the page's document: named by its text,
// focused while Tab has selected it, and followed when pressed.
class LinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  LinkAccessible(HelpWindow* help, int index) : help_(help), index_(index) {}

  bool isValid() const override { return link().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return help_ ? help_->windowHandle() : nullptr; }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QAccessibleInterface* parent() const override {
    return help_ ? QAccessible::queryAccessibleInterface(help_->viewport()) : nullptr;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    const std::optional<PageLink> shown = link();
    if (!shown) return {};
    if (t == QAccessible::Name) {
      QTextCursor cursor(help_->document());
      cursor.setPosition(shown->start);
      cursor.setPosition(shown->end, QTextCursor::KeepAnchor);
      return cursor.selectedText().replace(QChar::Nbsp, QLatin1Char(' ')).trimmed();
    }
    if (t == QAccessible::Value) return shown->href;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    const std::optional<PageLink> shown = link();
    if (!shown) return {};
    QTextCursor from(help_->document());
    from.setPosition(shown->start);
    QTextCursor to(help_->document());
    to.setPosition(shown->end);
    const QRect place = help_->cursorRect(from) | help_->cursorRect(to);
    return {help_->viewport()->mapToGlobal(place.topLeft()), place.size()};
  }

  QAccessible::Role role() const override { return QAccessible::Link; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    state.focusable = true;
    state.linked = true;
    state.focused = help_->hasFocus() && SelectedLink(*help_) == index_;
    state.invisible = !help_->isVisible();
    return state;
  }

  QStringList actionNames() const override { return isValid() ? QStringList{pressAction()} : QStringList(); }
  void doAction(const QString& name) override {
    const std::optional<PageLink> shown = link();
    if (name != pressAction() || !shown) return;
    // Followed on the next turn of the event loop, as a click would be.
    QMetaObject::invokeMethod(
        help_.data(), [help = help_, href = shown->href] { if (help) help->setSource(QUrl(href)); },
        Qt::QueuedConnection);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  std::optional<PageLink> link() const {
    if (!help_) return std::nullopt;
    const std::vector<PageLink> links = LinksOf(*help_->document());
    if (index_ < 0 || index_ >= static_cast<int>(links.size())) return std::nullopt;
    return links[static_cast<std::size_t>(index_)];
  }

  QPointer<HelpWindow> help_;
  int index_;
};

// The page of the help window: a document a reader reads by character,
// word, line or paragraph. The window itself is the frame around it.
class PageAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  PageAccessible(QWidget* viewport, HelpWindow* help)
      : QAccessibleWidget(viewport, QAccessible::Document), help_(help) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  ~PageAccessible() override {
    for (QAccessible::Id id : links_) QAccessible::deleteAccessibleInterface(id);
  }
  PageAccessible(const PageAccessible&) = delete;
  PageAccessible& operator=(const PageAccessible&) = delete;

  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(help_.data()); }
  // The page's links, one child each, made as a reader first asks for them
  // and kept while the page shows.
  int childCount() const override { return help_ ? static_cast<int>(LinksOf(*help_->document()).size()) : 0; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    auto* self = const_cast<PageAccessible*>(this);
    while (self->links_.size() <= static_cast<std::size_t>(index)) {
      self->links_.push_back(
          QAccessible::registerAccessibleInterface(new LinkAccessible(help_, static_cast<int>(links_.size()))));
    }
    return QAccessible::accessibleInterface(links_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < links_.size(); ++i) {
      if (QAccessible::accessibleInterface(links_[i]) == child) return child->isValid() ? static_cast<int>(i) : -1;
    }
    return -1;
  }

  QString text(QAccessible::Text t) const override {
    if (!help_) return {};
    if (t == QAccessible::Name) return help_->documentTitle();
    if (t == QAccessible::Value) return help_->toPlainText();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    // While Tab has a link selected, the link has the focus.
    state.focused = help_ && help_->hasFocus() && SelectedLink(*help_) < 0;
    return state;
  }

  // The text as the page reads, in plain characters: a paragraph, line or
  // table ends in a new line, a fixed space is a space.
  QString text(int startOffset, int endOffset) const override {
    QTextCursor cursor = span(startOffset, endOffset);
    return cursor.selectedText()
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'))
        .replace(QChar(kFrameStart), QLatin1Char('\n'))
        .replace(QChar(kFrameEnd), QLatin1Char('\n'))
        .replace(QChar::Nbsp, QLatin1Char(' '));
  }
  int characterCount() const override { return help_ ? help_->document()->characterCount() - 1 : 0; }

  int selectionCount() const override { return help_ && help_->textCursor().hasSelection() ? 1 : 0; }
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !selectionCount()) return;
    *startOffset = help_->textCursor().selectionStart();
    *endOffset = help_->textCursor().selectionEnd();
  }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int) override {
    if (!help_) return;
    QTextCursor cursor = help_->textCursor();
    cursor.clearSelection();
    help_->setTextCursor(cursor);
  }
  void setSelection(int, int startOffset, int endOffset) override {
    if (help_) help_->setTextCursor(span(startOffset, endOffset));
  }
  int cursorPosition() const override { return help_ ? help_->textCursor().position() : 0; }
  void setCursorPosition(int position) override {
    if (help_) help_->setTextCursor(span(position, position));
  }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    if (!help_ || type == QAccessible::NoBoundary) {
      *startOffset = 0;
      *endOffset = characterCount();
      return text(*startOffset, *endOffset);
    }
    const QPair<int, int> bounds = QAccessible::qAccessibleTextBoundaryHelper(span(offset, offset), type);
    *startOffset = bounds.first;
    *endOffset = bounds.second;
    return text(bounds.first, bounds.second);
  }

  QRect characterRect(int offset) const override {
    if (!help_) return {};
    QRect place = help_->cursorRect(span(offset, offset));
    place.setWidth(std::max(1, help_->fontMetrics().averageCharWidth()));
    return {help_->viewport()->mapToGlobal(place.topLeft()), place.size()};
  }
  int offsetAtPoint(const QPoint& point) const override {
    return help_ ? help_->cursorForPosition(help_->viewport()->mapFromGlobal(point)).position() : -1;
  }
  void scrollToSubstring(int startIndex, int) override {
    if (!help_) return;
    help_->setTextCursor(span(startIndex, startIndex));
    help_->ensureCursorVisible();
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = std::max(offset, characterCount());
    return {};
  }

 private:
  QTextCursor span(int startOffset, int endOffset) const {
    QTextCursor cursor(help_->document());
    const int last = characterCount();
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    return cursor;
  }

  QPointer<HelpWindow> help_;
  std::vector<QAccessible::Id> links_;
};

// The help window's page, when `widget` is it.
HelpWindow* HelpOfPage(const QWidget* widget) {
  auto* help = widget ? qobject_cast<HelpWindow*>(widget->parentWidget()) : nullptr;
  return help && help->viewport() == widget ? help : nullptr;
}

// A menu item, named as a reader says it: "終了", not "終了(X)", with the
// mnemonic told as its key.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  MenuItemAccessible(QAction* action, QWidget* owner) : action_(action), owner_(owner) {}

  bool isValid() const override { return action_ && owner_; }
  QObject* object() const override { return action_; }
  QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
  int childCount() const override { return submenu() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && submenu() ? QAccessible::queryAccessibleInterface(submenu()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && submenu() && child->object() == submenu() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!action_) return {};
    if (t == QAccessible::Name) return PlainName(action_->text());
    if (t == QAccessible::Accelerator) return key();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    QRect place;
    if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) place = bar->actionGeometry(action_);
    if (auto* menu = qobject_cast<QMenu*>(owner_.data())) place = menu->actionGeometry(action_);
    return place.isNull() ? place : QRect(owner_->mapToGlobal(place.topLeft()), place.size());
  }

  QAccessible::Role role() const override {
    return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    state.focusable = !action_->isSeparator();
    state.disabled = !action_->isEnabled();
    state.invisible = !action_->isVisible() || !owner_->isVisible();
    state.checkable = action_->isCheckable();
    state.checked = action_->isChecked();
    state.hasPopup = submenu() != nullptr;
    QAction* active = nullptr;
    if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) active = bar->activeAction();
    if (auto* menu = qobject_cast<QMenu*>(owner_.data())) active = menu->activeAction();
    state.focused = active == action_;
    return state;
  }

  QStringList actionNames() const override {
    if (!isValid() || !action_->isEnabled() || action_->isSeparator()) return {};
    return {submenu() ? showMenuAction() : pressAction()};
  }
  void doAction(const QString& name) override {
    if (!isValid() || !action_->isEnabled()) return;
    if (name == pressAction()) {
      // Chosen on the next turn of the event loop: the reader has its answer
      // before the dialog the item opens runs.
      QMetaObject::invokeMethod(action_.data(), &QAction::trigger, Qt::QueuedConnection);
    } else if (name == showMenuAction()) {
      if (auto* bar = qobject_cast<QMenuBar*>(owner_.data())) bar->setActiveAction(action_);
      if (auto* menu = qobject_cast<QMenu*>(owner_.data())) menu->setActiveAction(action_);
    }
  }
  // Told as readers take a binding: "mnemonic;full path;key", the key being
  // the one a reader says with the item (F1, Alt+X).
  QStringList keyBindingsForAction(const QString&) const override {
    const QString binding = key();
    return binding.isEmpty() ? QStringList() : QStringList{QStringLiteral(";;") + binding};
  }

 private:
  QMenu* submenu() const { return action_ ? action_->menu<QMenu*>() : nullptr; }
  QString key() const {
    const QKeySequence shortcut = action_->shortcut();
    // A full-width mnemonic answers to the ASCII key the keyboard types.
    QKeySequence key = shortcut.isEmpty() ? AsciiMnemonic(action_->text()) : shortcut;
    if (key.isEmpty()) key = QKeySequence::mnemonic(action_->text());
    return key.toString(QKeySequence::NativeText);
  }

  QPointer<QAction> action_;
  QPointer<QWidget> owner_;
};

// The menu or menu bar an action is an item of.
QWidget* MenuOf(QAction* action) {
  for (QObject* object : action->associatedObjects()) {
    if (qobject_cast<QMenu*>(object) || qobject_cast<QMenuBar*>(object)) return static_cast<QWidget*>(object);
  }
  return nullptr;
}

// The menu bar a menu drops from, if it is one of a menu bar's. (A menu is
// told of as it is made, before the bar takes it: the bar is its parent.)
QMenuBar* BarOf(const QMenu& menu) {
  if (auto* bar = qobject_cast<QMenuBar*>(menu.parentWidget())) return bar;
  for (QObject* object : menu.menuAction()->associatedObjects()) {
    if (auto* bar = qobject_cast<QMenuBar*>(object)) return bar;
  }
  return nullptr;
}

// A menu of the menu bar, opened from its item: a window of its own, named
// as its item is, whose items are its children and whose parent is the item
// it drops from. Readers say the window they come into by its name, and so
// say the menu's name once as it opens and not at each move between its
// items; Qt's popup-menu role is one they leave unsaid above an item.
class BarMenuAccessible : public QAccessibleWidget {
 public:
  explicit BarMenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::Border) {}

  // Every action is a child, in the order the menu tells of them by.
  int childCount() const override { return static_cast<int>(menu()->actions().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAction*> items = menu()->actions();
    return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items.at(index)) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child ? static_cast<int>(menu()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
  }
  QAccessibleInterface* focusChild() const override {
    QAction* active = menu()->activeAction();
    return active ? QAccessible::queryAccessibleInterface(active) : nullptr;
  }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu()->menuAction()); }

 private:
  QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

// The application lists the windows that show; a window closed or hidden is
// not there for a reader to find. (Qt 6 makes no desktop windows, and 6.11
// deprecates their type, so there is none to leave out.)
class GameApplication : public QAccessibleApplication {
 public:
  int childCount() const override { return static_cast<int>(windows().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAccessibleInterface*> shown = windows();
    return index >= 0 && index < shown.size() ? shown.at(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return static_cast<int>(windows().indexOf(const_cast<QAccessibleInterface*>(child)));
  }

 private:
  static QList<QAccessibleInterface*> windows() {
    QList<QAccessibleInterface*> shown;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      const Qt::WindowType type = window->type();
      if (!window->isVisible() || type == Qt::Popup || type == Qt::ToolTip) continue;
      if (QAccessibleInterface* root = window->accessibleRoot()) shown.append(root);
    }
    return shown;
  }
};

QAccessibleInterface* GameInterface(const QString& className, QObject* object) {
  if (object == qApp) return new GameApplication;
  if (QAccessibleInterface* board = BoardInterface(object)) return board;
  if (auto* action = qobject_cast<QAction*>(object)) {
    QWidget* menu = MenuOf(action);
    return menu ? new MenuItemAccessible(action, menu) : nullptr;
  }
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (auto* menu = qobject_cast<QMenu*>(object); menu && BarOf(*menu)) return new BarMenuAccessible(menu);
  if (HelpWindow* help = HelpOfPage(widget)) return new PageAccessible(widget, help);
  if (qobject_cast<HelpWindow*>(object)) return new ContainerAccessible(widget, QAccessible::Window);
  if (auto* box = qobject_cast<MessageBox*>(object)) return new AlertAccessible(box);
  if (auto* group = qobject_cast<QGroupBox*>(object)) return new GroupAccessible(group);
  if (auto* choice = qobject_cast<QRadioButton*>(object)) return new ChoiceAccessible(choice);
  if (qobject_cast<DialogForm*>(object)) return new ContainerAccessible(widget, QAccessible::Dialog);
  if (qobject_cast<MenuForm*>(object)) return new ContainerAccessible(widget, QAccessible::Window);
  if (qobject_cast<ClientArea*>(object)) return new ContainerAccessible(widget, QAccessible::Client);
  // A plain frame groups controls and may hold decoration.
  if (className == QLatin1String("QFrame")) return new ContainerAccessible(widget, QAccessible::Grouping);
  return nullptr;
}

// Qt 6.4's bridge tells a reader of a new name or description with the
// object where the text belongs, which a reader cannot say (Orca 43 drops
// it as bad content); the game sends the signal itself, on the bridge's own
// connection, with the text, as later bridges do.
bool TellProperty(QAccessibleEvent& event, QPlatformAccessibility& bridge) {
  const bool name = event.type() == QAccessible::NameChanged;
  auto* spi = dynamic_cast<QSpiAccessibleBridge*>(&bridge);
  QAccessibleInterface* iface = event.accessibleInterface();
  if (!spi || !iface || iface->object() == qApp) return false;
  QDBusConnection bus = spi->dBusConnection();
  if (!bus.isConnected()) return false;
  QDBusMessage signal = QDBusMessage::createSignal(
      QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface)),
      QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
  const QString text = iface->text(name ? QAccessible::Name : QAccessible::Description);
  signal.setArguments({name ? QStringLiteral("accessible-name") : QStringLiteral("accessible-description"), 0, 0,
                       QVariant::fromValue(QDBusVariant(text)), QVariant::fromValue(QVariantMap())});
  return bus.send(signal);
}

// The link of a help window told as having the focus, -1 for its page.
std::pair<QPointer<HelpWindow>, int> g_focusedLink{nullptr, -1};

// Qt hands every change to the platform's bridge; the game's own handler
// passes on only those a reader is told of.
void TellReader(QAccessibleEvent* event) {
  if (!ReaderHears(*event)) return;
  // A window that stays active under the menu it opens is told active again
  // as the menu shows; a reader in the menu's window would take that for a
  // move back to the window and say it before the menu's next item.
  if (event->type() == QAccessible::StateChanged &&
      static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active && event->object() &&
      event->object()->isWidgetType() && static_cast<QWidget*>(event->object())->isWindow()) {
    const auto* menu = qobject_cast<const QMenu*>(QApplication::activePopupWidget());
    if (menu && menu != event->object() && BarOf(*menu)) return;
  }
  QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
  QPlatformAccessibility* bridge = platform ? platform->accessibility() : nullptr;
  if (!bridge) return;
  // The help window has the keyboard focus for its page, which is what the
  // reader reads from there.
  // The caret and the selection the window keeps are the page's too.
  if (auto* help = qobject_cast<HelpWindow*>(event->object())) {
    if (event->type() == QAccessible::Focus) {
      const int link = SelectedLink(*help);
      QAccessibleInterface* page = QAccessible::queryAccessibleInterface(help->viewport());
      QAccessibleInterface* focused = link >= 0 && page ? page->child(link) : page;
      if (!focused) return;
      QAccessibleEvent told(focused, QAccessible::Focus);
      bridge->notifyAccessibilityUpdate(&told);
      g_focusedLink = {help, link};
      return;
    }
    // Tab selects a link, which then has the focus; the focus goes back to
    // the page as the caret leaves the link.
    if (help->hasFocus() && (event->type() == QAccessible::TextCaretMoved ||
                             event->type() == QAccessible::TextSelectionChanged)) {
      const int link = SelectedLink(*help);
      const bool moved = g_focusedLink.first != help || g_focusedLink.second != link;
      QAccessibleInterface* page = QAccessible::queryAccessibleInterface(help->viewport());
      if (moved && page && (link >= 0 || g_focusedLink.second >= 0)) {
        QAccessibleInterface* focused = link >= 0 ? page->child(link) : page;
        if (focused) {
          QAccessibleEvent told(focused, QAccessible::Focus);
          bridge->notifyAccessibilityUpdate(&told);
        }
      }
      g_focusedLink = {help, link};
      if (link >= 0) return;
    }
    if (event->type() == QAccessible::TextCaretMoved) {
      QAccessibleTextCursorEvent page(help->viewport(), help->textCursor().position());
      bridge->notifyAccessibilityUpdate(&page);
      return;
    }
    if (event->type() == QAccessible::TextSelectionChanged) {
      const QTextCursor cursor = help->textCursor();
      QAccessibleTextSelectionEvent page(help->viewport(), cursor.selectionStart(), cursor.selectionEnd());
      page.setCursorPosition(cursor.position());
      bridge->notifyAccessibilityUpdate(&page);
      return;
    }
  }
  if ((event->type() == QAccessible::NameChanged || event->type() == QAccessible::DescriptionChanged) &&
      TellProperty(*event, *bridge)) {
    return;
  }
  bridge->notifyAccessibilityUpdate(event);
}

}  // namespace

void InstallAccessibility() {
  QAccessible::installFactory(GameInterface);
  QAccessible::installUpdateHandler(TellReader);
}

bool ReaderHears(const QAccessibleEvent& event) {
  const QObject* object = event.object();
  const bool widget = object && object->isWidgetType();
  if (widget && Decoration(*static_cast<const QWidget*>(object))) return false;
  switch (event.type()) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::StateChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::LocationChanged:
    case QAccessible::ObjectReorder:
      break;
    default:
      return true;
  }
  if (auto* action = qobject_cast<const QAction*>(object)) {
    const QWidget* menu = MenuOf(const_cast<QAction*>(action));
    return menu && menu->isVisible();
  }
  return !widget || static_cast<const QWidget*>(object)->isVisible();
}

}  // namespace zelmora::forms
