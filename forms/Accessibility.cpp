// Qt lists every child widget of a window to a screen reader, hidden or not.
// The game window keeps 25 overlay pictures hidden during play and three
// picture holders below its client area; a screen reader would walk through
// all of them. The client areas of the game's windows list only what shows.
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QMenu>
#include <QWidget>

#include "ClientArea.h"
#include "DialogForm.h"
#include "PictureBox.h"

namespace zelmora::forms {
namespace {

class ClientAccessible : public QAccessibleWidget {
 public:
  ClientAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  int childCount() const override { return static_cast<int>(shown().size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = shown();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
    return static_cast<int>(shown().indexOf(static_cast<QWidget*>(child->object())));
  }

 private:
  // The child controls in the order Qt lists them, without those hidden or
  // lying wholly outside the client area.
  QList<QWidget*> shown() const {
    QList<QWidget*> children;
    const QRect area = widget()->rect();
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (!child || child->isWindow() || child->isHidden() || qobject_cast<QMenu*>(child) ||
          qobject_cast<QFocusFrame*>(child) || !area.intersects(child->geometry())) {
        continue;
      }
      children.append(child);
    }
    return children;
  }
};

QAccessibleInterface* GameInterface(const QString&, QObject* object) {
  if (auto* dialog = qobject_cast<DialogForm*>(object)) return new ClientAccessible(dialog, QAccessible::Dialog);
  if (auto* client = qobject_cast<ClientArea*>(object)) return new ClientAccessible(client, QAccessible::Client);
  if (auto* picture = qobject_cast<PictureBox*>(object)) return new QAccessibleWidget(picture, QAccessible::Graphic);
  return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(GameInterface); }

}  // namespace zelmora::forms
