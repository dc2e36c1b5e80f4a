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
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ping, timer_.interval()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        waiting_ = false;
        if (!watcher->isError()) sd_notify(0, "WATCHDOG=1");
    });
}

}  // namespace vespra
