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
    // The call that comes back: a name's, on its path, of an interface and
    // member its bus policy lets root call.
    struct RoundTrip {
        const char* destination;
        const char* path;
        const char* interface;
        const char* member;
    };
    // logind's own Ping, which its policy allows; the bus's GetId (the bus refuses Peer calls to itself).
    static constexpr RoundTrip Logind{"org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Peer",
                                      "Ping"};
    static constexpr RoundTrip Bus{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"};

    BusWatchdog(SdBusLoop& bus, RoundTrip roundTrip, QObject* parent = nullptr);
    // READY=1, and the round trips begin when systemd watches the guard.
    void ready();

private:
    void ask();

    SdBusLoop& bus_;
    RoundTrip roundTrip_;
    QTimer timer_;
    bool waiting_ = false;
};

}  // namespace vespra
