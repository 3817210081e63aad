// The yardstick of a click on a tile: a Qt button as big as a tile that
// swaps its colour between red and blue when clicked, drawn as a filled
// square with no style, the least a Qt program can do for a click that
// changes what it shows.
#include <QAbstractButton>
#include <QApplication>
#include <QPainter>

namespace {

class ColourButton : public QAbstractButton {
 public:
  ColourButton() {
    connect(this, &QAbstractButton::clicked, this, [this] {
      red_ = !red_;
      update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), red_ ? Qt::red : Qt::blue);
  }

 private:
  bool red_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ColourButton button;
  button.setWindowTitle(QStringLiteral("BareButton"));
  button.setFixedSize(33, 33);
  button.show();
  return QApplication::exec();
}
