#include "cli/desktopnotices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

// The service answers at once; a desktop that does not is no reason to wait long.
constexpr int kAnswerWaitMs = 5000;

}  // namespace

DesktopNoticeSender::DesktopNoticeSender(std::shared_ptr<ISender> inner) : inner_(std::move(inner)) {}

SendOutcome DesktopNoticeSender::Send(const Channel& channel, const Message& message) {
  if (channel.kind != ChannelKind::Desktop) return inner_->Send(channel, message);
  // Each try connects afresh: the channels' threads come and go, and so may the session.
  const QString name = QStringLiteral("lanterix-notice");
  SendOutcome outcome;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!bus.isConnected()) {
      outcome.error = "no desktop session here (no D-Bus session bus)";
    } else {
      QDBusMessage call = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
          QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
      call << QStringLiteral("Lanterix") << 0u << QString() << QString::fromStdString(message.title)
           << QString::fromStdString(message.text) << QStringList() << QVariantMap() << -1;
      const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kAnswerWaitMs);
      if (reply.isValid()) {
        outcome.sent = true;
      } else {
        outcome.error = "the desktop's notification service: " + reply.error().message().toStdString();
      }
    }
  }
  QDBusConnection::disconnectFromBus(name);
  return outcome;
}
