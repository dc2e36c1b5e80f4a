// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

namespace vespra {

// Tells systemd that the guard is ready, and keeps telling it that the guard
// is alive (WatchdogSec= in the unit) only after a round trip to logind on
// the guard's connection has come back through this thread: a guard that has
// gone deaf, whose thread is stuck, or whose calls to logind the bus refuses,
// is no longer fed, and systemd restarts it.
class BusWatchdog final : public QObject {
    Q_OBJECT

public:
    explicit BusWatchdog(QDBusConnection bus, QObject* parent = nullptr);
    // READY=1, and the round trips begin when systemd watches the guard.
    void ready();

private:
    void ask();

    QDBusConnection bus_;
    QTimer timer_;
    bool waiting_ = false;
};

}  // namespace vespra
