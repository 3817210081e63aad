// A bare Qt window as big as the start window: what any Qt program costs.
// With the argument "text" it also shows one line of Japanese text in the
// game's Gothic, which is what any Qt program that draws Japanese pays for
// its font set-up.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("BareWindow"));
  window.setFixedSize(271, 98);
  if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("text")) {
    auto* label = new QLabel(QString::fromUtf16(u"Ｚｅｌｍｏｒａ ゲームスタート"), &window);
    label->setFont(QFont(QStringLiteral("IPAPGothic"), 12));
    label->setGeometry(0, 0, 271, 40);
  }
  window.show();
  return QApplication::exec();
}
