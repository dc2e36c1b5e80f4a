// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_watchdog.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace vespra {

BusWatchdog::BusWatchdog(SdBusLoop& bus, RoundTrip roundTrip, QObject* parent)
    : QObject(parent), bus_(bus), roundTrip_(roundTrip) {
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
    // The peer's own answer: a connection whose replies are all taken (the
    // bus refuses its calls) is not alive.
    bus_.call(
        roundTrip_.destination, roundTrip_.path, roundTrip_.interface, roundTrip_.member, {},
        [this](sd_bus_message* reply) {
            waiting_ = false;
            if (reply && !sd_bus_message_is_method_error(reply, nullptr)) sd_notify(0, "WATCHDOG=1");
        },
        std::uint64_t(timer_.interval()) * 1000);
}

}  // namespace vespra
