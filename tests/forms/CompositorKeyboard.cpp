#include "CompositorKeyboard.h"

#include <wayland-client.h>

#include <cstring>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <gtest/gtest.h>

#include "fake-input-client-protocol.h"

namespace zelmora::forms::test {
namespace {

// kwin's fake input, on a connection of its own beside Qt's.
class FakeInputKeyboard : public CompositorKeyboard {
 public:
  static std::unique_ptr<CompositorKeyboard> Open() {
    auto keyboard = std::unique_ptr<FakeInputKeyboard>(new FakeInputKeyboard);
    if (!keyboard->input_) return nullptr;
    return keyboard;
  }

  ~FakeInputKeyboard() override {
    if (input_) org_kde_kwin_fake_input_destroy(input_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
  }

  void key(const Key& key, bool down) override {
    org_kde_kwin_fake_input_keyboard_key(input_, key.code,
                                         down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // Once kwin has answered, it has sent the key on to the window.
    EXPECT_NE(wl_display_roundtrip(display_), -1) << "kwin hung up on its fake input";
  }

 private:
  FakeInputKeyboard() : display_(wl_display_connect(nullptr)) {
    if (!display_) return;
    registry_ = wl_display_get_registry(display_);
    static constexpr wl_registry_listener kListener{&FakeInputKeyboard::Global,
                                                    [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry_, &kListener, this);
    wl_display_roundtrip(display_);
    if (!input_) return;
    org_kde_kwin_fake_input_authenticate(input_, "Zelmora tests", "types as a player does");
    wl_display_roundtrip(display_);
  }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* self = static_cast<FakeInputKeyboard*>(data);
    // Its keyboard came with the fourth version.
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 || version < 4 || self->input_) return;
    self->input_ = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  }

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  org_kde_kwin_fake_input* input_ = nullptr;
};

// A remote desktop session of mutter (and of GNOME Shell, which is mutter
// inside) on the session bus, with the virtual keyboard it brings.
class RemoteDesktopKeyboard : public CompositorKeyboard {
 public:
  static constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";

  static std::unique_ptr<CompositorKeyboard> Open() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QLatin1String(kService))) return nullptr;
    const QDBusMessage created = bus.call(QDBusMessage::createMethodCall(
        QLatin1String(kService), QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), QLatin1String(kService),
        QStringLiteral("CreateSession")));
    EXPECT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) return nullptr;
    auto keyboard = std::unique_ptr<RemoteDesktopKeyboard>(
        new RemoteDesktopKeyboard(bus, qdbus_cast<QDBusObjectPath>(created.arguments().constFirst()).path()));
    if (!keyboard->call(QStringLiteral("Start"), {})) return nullptr;
    keyboard->started_ = true;
    return keyboard;
  }

  ~RemoteDesktopKeyboard() override {
    if (started_) call(QStringLiteral("Stop"), {});
  }

  void key(const Key& key, bool down) override { call(QStringLiteral("NotifyKeyboardKeysym"), {key.symbol, down}); }

 private:
  RemoteDesktopKeyboard(QDBusConnection bus, QString session) : bus_(std::move(bus)), session_(std::move(session)) {}

  bool call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QLatin1String(kService), session_, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply.type() == QDBusMessage::ReplyMessage;
  }

  QDBusConnection bus_;
  QString session_;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<CompositorKeyboard> OpenCompositorKeyboard() {
  if (auto keyboard = FakeInputKeyboard::Open()) return keyboard;
  return RemoteDesktopKeyboard::Open();
}

}  // namespace zelmora::forms::test
