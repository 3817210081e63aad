// The yardstick of a second start: a program linked to Qt Widgets as the
// game is, which returns at once. What it takes is what loading the
// libraries takes.
#include <QWidget>

int main() { return QWidget::staticMetaObject.className() == nullptr ? 1 : 0; }
