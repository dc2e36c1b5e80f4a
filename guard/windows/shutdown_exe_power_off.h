// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <QObject>
#include <QWinEventNotifier>

#include <functional>
#include <string>
#include <vector>

#include "power_off_retries.h"

namespace vespra {

// The system's own shutdown.exe by its full path (never a program of that
// name found first in the guard's folder or on the path), forced, as the
// window promises ("本程序到时将强制关机"): with /f a program that will not
// end, or the child's Cancel on "apps are preventing shutdown", holds nothing.
std::vector<std::string> forcedPowerOffCommand();

// Powers the machine off by starting the shutdown command ("shutdown.exe"
// " -s -t 0") hidden, and judging it by its exit code, without waiting for
// it; ends the counted sessions through endSessions.
class ShutdownExePowerOff final : public QObject, public PowerOffMethod {
    Q_OBJECT

public:
    explicit ShutdownExePowerOff(std::vector<std::string> command, QObject* parent = nullptr);
    ~ShutdownExePowerOff() override;
    void powerOff(std::function<void(std::optional<std::string>)> done) override;
    void endCountedSessions() override {
        if (endSessions) endSessions();
    }
    std::string refuserName() const override { return "shutdown.exe"; }

    std::function<void()> endSessions;

private:
    void start(const std::vector<std::string>& command, std::function<void(std::optional<std::string>)> done);

    std::vector<std::string> command_;
    // A shutdown scheduled first is being aborted; it was, for this power-off.
    bool aborting_ = false;
    bool abortedOnce_ = false;
    HANDLE process_ = nullptr;
    QWinEventNotifier exited_;
    std::function<void(std::optional<std::string>)> done_;
};

}  // namespace vespra
