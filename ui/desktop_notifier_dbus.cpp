// SPDX-License-Identifier: GPL-3.0-or-later
// Notices through org.freedesktop.Notifications on the session bus.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>

#include "desktop_notifier.h"
#include "translations.h"

namespace vespra {
namespace {

const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

class BusNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    BusNotifier() {
        QDBusConnection::sessionBus().connect(NotificationsService, NotificationsPath, NotificationsService,
                                              QStringLiteral("ActionInvoked"), this,
                                              SLOT(actionInvoked(uint, QString)));
    }

    void notify(const QString& text, bool urgent, std::function<void()> clicked) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage call = QDBusMessage::createMethodCall(NotificationsService, NotificationsPath,
                                                           NotificationsService, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgent ? 2 : 1)));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vespra"));
        // "default" is the action of a click on the notice itself.
        const QStringList actions =
            clicked ? QStringList{QStringLiteral("default"), translate("Window", "显示窗口")} : QStringList();
        call << translate("Window", "钟卫") << lastId_ << QStringLiteral("vespra") << translate("Window", "钟卫")
             << text << actions << hints << -1;
        clicked_ = std::move(clicked);
        // Answered later, or never: the id it gives is what the next notice replaces.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            const QDBusPendingReply<uint> reply = *done;
            if (reply.isValid()) lastId_ = reply.value();
            done->deleteLater();
        });
    }

private slots:
    void actionInvoked(uint id, const QString& action) {
        if (id == lastId_ && action == QStringLiteral("default") && clicked_) clicked_();
    }

private:
    uint lastId_ = 0;
    std::function<void()> clicked_;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QSystemTrayIcon*) { return std::make_unique<BusNotifier>(); }

}  // namespace vespra

#include "desktop_notifier_dbus.moc"
