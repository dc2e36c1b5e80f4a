#include "logind_power_off.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdio>

namespace vespra {

void LogindPowerOff::launch() {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("PowerOff"));
    call << false;  // not interactive: no one is asked
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher] {
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            std::fprintf(stderr, "vespra-guard: logind refused PowerOff: %s\n",
                         reply.error().message().toUtf8().constData());
        watcher->deleteLater();
    });
}

}  // namespace vespra
