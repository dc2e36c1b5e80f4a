// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include "sd_bus_loop.h"

namespace vespra {

// Tells systemd that the guard is ready, and keeps telling it that the guard
// is alive (WatchdogSec= in the unit) only after a round trip on the guard's
// connection has come back through this thread: a guard that has gone deaf,
// or whose thread is stuck, is no longer fed, and systemd restarts it. The
// round trip is to whom the count needs: logind where the count follows it
// on the bus, else the bus itself (a caller can stall logind on the bus; a
// guard restarted for it would count no better).
class BusWatchdog final : public QObject {
    Q_OBJECT

public:
    // peer: the name and object path asked.
    BusWatchdog(SdBusLoop& bus, const char* peer, const char* path, QObject* parent = nullptr);
    // READY=1, and the round trips begin when systemd watches the guard.
    void ready();

private:
    void ask();

    SdBusLoop& bus_;
    const char* peer_;
    const char* path_;
    QTimer timer_;
    bool waiting_ = false;
};

}  // namespace vespra
