// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_ender.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTimer>

#include <csignal>

#include "log.h"

namespace vespra {

SessionEnder::SessionEnder(QDBusConnection bus, int graceMs, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), graceMs_(graceMs) {}

void SessionEnder::call(const char* method, const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(method));
    message.setArguments(arguments);
    // No reply is waited for: an end that fails is asked for again by the tick.
    message.setAutoStartService(false);
    bus_.asyncCall(message);
}

void SessionEnder::end(const QStringList& ids, const std::set<std::uint32_t>& accounts) {
    // root is the administrator's: never ended beyond its sessions.
    std::set<std::uint32_t> people = accounts;
    people.erase(0);
    for (std::uint32_t account : people) call("SetUserLinger", {uint(account), false, false});
    for (const QString& id : ids) call("TerminateSession", {id});
    QTimer::singleShot(graceMs_, this, [this, ids, people] {
        for (const QString& id : ids) call("KillSession", {id, QStringLiteral("all"), int(SIGKILL)});
        for (std::uint32_t account : people) {
            qCInfo(logSessions) << "account" << account << "is out of time: everything it runs is ended";
            call("TerminateUser", {uint(account)});
        }
    });
}

}  // namespace vespra
