// The yardstick for idle CPU: a Qt window that recolours one line of text ten
// times a second, the same line and box as the start window's title, drawn
// the cheapest way Qt allows: an opaque widget that paints a cached
// QStaticText over its own fill, so nothing beneath it is drawn again, sent to
// the X server inside the request.
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

namespace {

constexpr QRgb kColours[] = {0x80FFFF, 0xC0C0FF, 0x8080FF, 0x0000C0, 0x000080, 0x000040, 0x004040,
                             0x004000, 0x404000, 0x804040, 0x800000, 0xC00000, 0xFF0000, 0xFF0000,
                             0xFFC0C0, 0xFFE0C0, 0xFFFFC0, 0xC0FFC0, 0xC0FFFF};
constexpr int kColourCount = static_cast<int>(sizeof kColours / sizeof kColours[0]);

class Line : public QWidget {
 public:
  explicit Line(QWidget* parent) : QWidget(parent), text_(QString::fromUtf16(u"Ｚｅｌｍｏｒａ")) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    font_ = QFont(QStringLiteral("IPAPGothic"));
    font_.setPointSizeF(27.75);
    font_.setBold(true);
    text_.setTextFormat(Qt::PlainText);
    text_.setPerformanceHint(QStaticText::AggressiveCaching);
    text_.prepare(QTransform(), font_);
  }

  void step() {
    phase_ = (phase_ + 1) % kColourCount;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(kColours[phase_]));
    const QSizeF size = text_.size();
    painter.drawStaticText(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), text_);
  }

 private:
  QStaticText text_;
  QFont font_;
  int phase_ = 2;
};

}  // namespace

int main(int argc, char** argv) {
  // The same X transport the game picks for itself: a frame this small goes
  // out faster inside the request than through shared memory, which costs a
  // round trip to the X server per frame.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Ticker"));
  window.setFixedSize(271, 98);
  auto* line = new Line(&window);
  line->setGeometry(0, 1, 271, 41);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, line, &Line::step);
  timer.start(100);
  window.move(0, 0);
  window.show();
  return QApplication::exec();
}
