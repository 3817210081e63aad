// The yardsticks for start-up time and memory: a bare Qt window as big as the
// start window, which is what any Qt program costs. Its modes:
//   (none)  the bare window;
//   text    the same window with one line of Japanese in IPAPGothic, which is
//           what any Qt program that draws Japanese pays for its font set-up;
//   late    the bare window painting its first frame 200 ms after it is
//           shown: the watcher's self-check that it times the program's own
//           first paint, not the X server clearing a new window.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QThread>
#include <QWidget>

namespace {

class LateWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!painted_) QThread::msleep(200);
    painted_ = true;
    QWidget::paintEvent(event);
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  LateWindow late;
  QWidget plain;
  QWidget& window = mode == QStringLiteral("late") ? late : plain;
  window.setWindowTitle(QStringLiteral("BareWindow"));
  window.setFixedSize(271, 98);
  if (mode == QStringLiteral("text")) {
    auto* label = new QLabel(QString::fromUtf16(u"Ｚｅｌｍｏｒａ ゲームスタート"), &window);
    label->setFont(QFont(QStringLiteral("IPAPGothic"), 12));
    label->setGeometry(0, 0, 271, 40);
  }
  window.show();
  return QApplication::exec();
}
