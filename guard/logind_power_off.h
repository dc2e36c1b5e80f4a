#pragma once

#include <QDBusConnection>

#include "ports.h"

namespace vespra {

// Powers the machine off through logind, as root may whoever else is logged
// in; asked once, never waited for.
class LogindPowerOff final : public ShutdownLauncher {
public:
    explicit LogindPowerOff(QDBusConnection bus) : bus_(std::move(bus)) {}
    void launch() override;

private:
    QDBusConnection bus_;
};

}  // namespace vespra
