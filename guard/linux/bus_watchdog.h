// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include "sd_bus_loop.h"

namespace vespra {

// Tells systemd that the guard is ready, and keeps telling it that the guard
// is alive (WatchdogSec= in the unit) only after a round trip to logind on
// the guard's connection has come back through this thread: a guard that has
// gone deaf, whose thread is stuck, or whose calls to logind the bus refuses,
// is no longer fed, and systemd restarts it.
class BusWatchdog final : public QObject {
    Q_OBJECT

public:
    explicit BusWatchdog(SdBusLoop& bus, QObject* parent = nullptr);
    // READY=1, and the round trips begin when systemd watches the guard.
    void ready();

private:
    void ask();

    SdBusLoop& bus_;
    QTimer timer_;
    bool waiting_ = false;
};

}  // namespace vespra
