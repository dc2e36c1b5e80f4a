// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <functional>

#include "power_off_retries.h"

namespace vespra {

// Asks logind to end these sessions (TerminateSession), without waiting:
// each end comes back as SessionRemoved.
void terminateSessions(const QDBusConnection& bus, const QStringList& ids);

// Powers the machine off through logind, as root may whoever else is logged
// in, and ends the counted sessions (TerminateSession); never waits for it.
class LogindPowerOff final : public QObject, public PowerOffMethod {
    Q_OBJECT

public:
    explicit LogindPowerOff(QDBusConnection bus, QObject* parent = nullptr);
    void powerOff(std::function<void(std::optional<std::string>)> done) override;
    void endCountedSessions() override;
    std::string refuserName() const override { return "logind"; }

    std::function<QStringList()> countedSessions;

private:
    QDBusConnection bus_;
};

}  // namespace vespra
