// SPDX-License-Identifier: GPL-3.0-or-later
#include "logind_power_off.h"

namespace vespra {

LogindPowerOff::LogindPowerOff(SdBusLoop& bus, QObject* parent) : QObject(parent), bus_(bus) {}

void LogindPowerOff::powerOff(std::function<void(std::optional<std::string>)> done) {
    bus_.call(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PowerOff",
        // not interactive: no one is asked
        [](sd_bus_message* call) { return sd_bus_message_append(call, "b", 0); },
        [done = std::move(done)](sd_bus_message* reply) {
            if (!reply) return done(std::string("the call could not be sent"));
            if (const sd_bus_error* error = sd_bus_message_get_error(reply))
                return done(std::string(error->message ? error->message : error->name));
            done(std::nullopt);
        });
}

void LogindPowerOff::endCountedSessions() {
    if (endSessions) endSessions();
}

}  // namespace vespra
