// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include "ports.h"

namespace vespra {

// How this platform powers the machine off, and ends the counted sessions
// when it will not (logind on Linux; shutdown.exe and WTSLogoffSession on Windows).
class PowerOffMethod {
public:
    virtual ~PowerOffMethod() = default;
    // Asks once, without waiting: done with nothing when the power-off is
    // under way, else with what refused it.
    virtual void powerOff(std::function<void(std::optional<std::string> refusal)> done) = 0;
    virtual void endCountedSessions() = 0;
    // Who refuses, in the report: "logind", "shutdown.exe".
    virtual std::string refuserName() const = 0;
};

// The guard's power-off: asked once; a refused or failed one is reported and
// asked again every retryMs while stillNeeded says so; after KeepsRefusing
// refusals in a row the counted sessions are ended instead. One that was
// accepted and has not happened acceptedMs later (the guard still runs, the
// time is still used up: someone cancelled it, or a program refused to end)
// counts as refused, and is asked again.
class PowerOffRetries final : public QObject, public ShutdownLauncher {
    Q_OBJECT

public:
    explicit PowerOffRetries(PowerOffMethod& method, int retryMs = RetryMs, int acceptedMs = AcceptedMs,
                             QObject* parent = nullptr);
    void launch() override;

    std::function<bool()> stillNeeded;
    std::function<void(const std::string&)> onReport;

    static constexpr int RetryMs = 10 * 1000;
    static constexpr int AcceptedMs = 60 * 1000;
    static constexpr int KeepsRefusing = 3;

private:
    void refused(const std::string& why);

    PowerOffMethod& method_;
    int retryMs_;
    QTimer retry_;
    // Started when a power-off is accepted: it should have happened by then.
    QTimer accepted_;
    bool asking_ = false;
    int refusals_ = 0;
};

}  // namespace vespra
