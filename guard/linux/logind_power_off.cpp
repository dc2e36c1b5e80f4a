// SPDX-License-Identifier: GPL-3.0-or-later
#include "logind_power_off.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vespra {
namespace {

QDBusMessage managerCall(const char* method) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(method));
}

}  // namespace

LogindPowerOff::LogindPowerOff(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void LogindPowerOff::powerOff(std::function<void(std::optional<std::string>)> done) {
    QDBusMessage call = managerCall("PowerOff");
    call << false;  // not interactive: no one is asked
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            done(reply.error().message().toStdString());
        else
            done(std::nullopt);
    });
}

void LogindPowerOff::endCountedSessions() {
    if (endSessions) endSessions();
}

}  // namespace vespra
