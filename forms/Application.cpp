// One place that prepares the application object for the game's windows.
#include "Application.h"

#include <functional>
#include <utility>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

#include "Fonts.h"
#include "Pictures.h"

// The pictures live in a static library; nothing would pull them into the
// program without an explicit reference.
static void InitialiseAssets() { Q_INIT_RESOURCE(assets); }

namespace zelmora::forms {

namespace {

// An icon made only when it is first drawn or measured.
class DeferredIcon final : public QIconEngine {
 public:
  explicit DeferredIcon(std::function<QIcon()> make) : make_(std::move(make)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("DeferredIcon"); }
  QIconEngine* clone() const override { return new DeferredIcon(make_); }

 private:
  QIcon& icon() {
    if (!made_) {
      icon_ = make_();
      made_ = true;
    }
    return icon_;
  }

  std::function<QIcon()> make_;
  QIcon icon_;
  bool made_ = false;
};

// Fusion, whose menu bars get their overflow button's icon only when it is
// drawn. Every menu bar makes that button at once, hidden unless its menus do
// not fit (never in the game's windows), and Fusion would decode the icon
// there and then, loading every image-format plugin to do so.
class GameStyle final : public QProxyStyle {
 public:
  GameStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

  QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override {
    if (pixmap != SP_ToolBarHorizontalExtensionButton) return QProxyStyle::standardIcon(pixmap, option, widget);
    // The option is gone by the time the icon is drawn; the widget tells the
    // base style the same, the layout direction.
    QStyle* base = baseStyle();
    const QPointer<QWidget> owner(const_cast<QWidget*>(widget));
    return QIcon(new DeferredIcon([base, pixmap, owner] { return base->standardIcon(pixmap, nullptr, owner.data()); }));
  }
};

}  // namespace

void PrepareApplication() {
  // The game draws in its own style, font and colours on every desktop, so a
  // desktop's platform theme (GTK's on GNOME) would be loaded for nothing:
  // it doubles the start-up time and adds 13 MiB.
  QGuiApplication::setDesktopSettingsAware(false);
  // The menu bar is part of each window's fixed layout, also on desktops with
  // a global menu; not asking the desktop for one also saves a D-Bus call.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  // Through shared memory, each repaint of the cycling title waits for the X
  // server to answer; sent in the request itself, it does not.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

void SetUpApplication() {
  InitialiseAssets();
  // The layouts fix every size in pixels; one style everywhere keeps what
  // fits in them the same on every desktop.
  QApplication::setStyle(new GameStyle);
  RegisterFonts();
  QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace zelmora::forms
