// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_watchdog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace vespra {

BusWatchdog::BusWatchdog(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    connect(&timer_, &QTimer::timeout, this, [this] { ask(); });
}

void BusWatchdog::ready() {
    sd_notify(0, "READY=1");
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return;
    // Three round trips in each of systemd's periods: one lost is no restart.
    timer_.start(static_cast<int>(usec / 1000 / 3));
    ask();
}

void BusWatchdog::ask() {
    if (waiting_) return;  // the last one has not come back: not alive
    waiting_ = true;
    // logind's own answer, not the bus driver's: a connection whose replies
    // are all taken (the bus refuses its calls to logind) is not alive.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ping, timer_.interval()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        waiting_ = false;
        if (!watcher->isError()) sd_notify(0, "WATCHDOG=1");
    });
}

}  // namespace vespra
