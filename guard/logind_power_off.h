// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

#include "ports.h"

namespace vespra {

// Powers the machine off through logind, as root may whoever else is logged
// in; never waits for it. A refused or failed PowerOff is reported and asked
// again every RetryMs while stillNeeded says so; after KeepsRefusing refusals
// in a row the counted sessions are ended instead (TerminateSession). Once
// logind has accepted one PowerOff no other is asked for: the machine is
// going down.
class LogindPowerOff final : public QObject, public ShutdownLauncher {
    Q_OBJECT

public:
    explicit LogindPowerOff(QDBusConnection bus, QObject* parent = nullptr);
    void launch() override;

    std::function<bool()> stillNeeded;
    std::function<QStringList()> countedSessions;
    std::function<void(const std::string&)> onReport;

    static constexpr int RetryMs = 10 * 1000;
    static constexpr int KeepsRefusing = 3;

private:
    void refused(const QString& why);
    void endSessions();

    QDBusConnection bus_;
    QTimer retry_;
    bool asking_ = false;
    bool accepted_ = false;
    int refusals_ = 0;
};

}  // namespace vespra
