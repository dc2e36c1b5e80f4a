// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

#include "power_off_retries.h"
#include "sd_bus_loop.h"
#include "systemd_manager.h"

namespace vespra {

// Powers the machine off through logind, as root may whoever else is logged
// in, and ends the counted sessions (endSessions); never waits for it. When
// logind refuses or does not answer within LogindMs, systemd itself is asked
// (`systemd`, on this machine; none on a test's bus).
class LogindPowerOff final : public QObject, public PowerOffMethod {
    Q_OBJECT

public:
    explicit LogindPowerOff(SdBusLoop& bus, SystemdManager* systemd, QObject* parent = nullptr);
    void powerOff(std::function<void(std::optional<std::string>)> done) override;
    void endCountedSessions() override;
    std::string refuserName() const override { return "logind"; }

    std::function<void()> endSessions;
    // Whether the time is still used up when logind has not powered off.
    std::function<bool()> stillNeeded;

    static constexpr int LogindMs = 10 * 1000;

private:
    SdBusLoop& bus_;
    SystemdManager* systemd_;
};

}  // namespace vespra
