// A bare Qt window as big as the start window: what any Qt program costs.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("BareWindow"));
  window.setFixedSize(271, 98);
  window.show();
  return QApplication::exec();
}
