// SPDX-License-Identifier: GPL-3.0-or-later
#include "logind_power_off.h"

#include <QString>

#include <cstdint>

#include "log.h"

namespace vespra {

LogindPowerOff::LogindPowerOff(SdBusLoop& bus, SystemdManager* systemd, QObject* parent)
    : QObject(parent), bus_(bus), systemd_(systemd) {}

void LogindPowerOff::powerOff(std::function<void(std::optional<std::string>)> done) {
    bus_.call(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PowerOff",
        // not interactive: no one is asked
        [](sd_bus_message* call) { return sd_bus_message_append(call, "b", 0); },
        [this, done = std::move(done)](sd_bus_message* reply) {
            std::optional<std::string> refusal;
            if (!reply)
                refusal = "the call could not be sent";
            else if (const sd_bus_error* error = sd_bus_message_get_error(reply))
                refusal = error->message ? error->message : error->name;
            if (!refusal || !systemd_ || (stillNeeded && !stillNeeded())) return done(refusal);
            qCWarning(logPower).noquote()
                << "logind did not power off (" << QString::fromStdString(*refusal) << "): systemd is asked";
            systemd_->powerOff([done, refusal](std::optional<std::string> systemdRefusal) {
                done(systemdRefusal ? std::optional(*refusal + "; systemd: " + *systemdRefusal) : std::nullopt);
            });
        },
        std::uint64_t(LogindMs) * 1000);
}

void LogindPowerOff::endCountedSessions() {
    if (endSessions) endSessions();
}

}  // namespace vespra
