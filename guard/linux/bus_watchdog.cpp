// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_watchdog.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace vespra {

BusWatchdog::BusWatchdog(SdBusLoop& bus, QObject* parent) : QObject(parent), bus_(bus) {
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
    bus_.call(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Peer", "Ping", {},
        [this](sd_bus_message* reply) {
            waiting_ = false;
            if (reply && !sd_bus_message_is_method_error(reply, nullptr)) sd_notify(0, "WATCHDOG=1");
        },
        std::uint64_t(timer_.interval()) * 1000);
}

}  // namespace vespra
