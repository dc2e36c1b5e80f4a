// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <set>

#include "sd_bus_loop.h"
#include "systemd_manager.h"

namespace vespra {

// Ends sessions through logind so that they end: an account's lingering is
// switched off first (a user service would otherwise run on, uncounted),
// each session is asked to end (TerminateSession, SIGTERM and SIGHUP), and
// after GraceMs whatever is left of it is killed (KillSession, SIGKILL) and
// the account's own user manager with all it runs is ended (TerminateUser):
// a shell that ignores SIGTERM would otherwise live until systemd's stop
// timeout, a minute and a half. Never waits for logind. Where systemd
// itself is reached (`systemd`), it is asked too after the grace, to kill
// what is left of each session's scope and stop the account's user manager:
// an end that logind does not answer is an end all the same. A log-on that
// logind has no record of (UnrecordedLogOns) is ended the same way by
// signals to its processes: SIGTERM and SIGHUP, SIGKILL after the grace.
class SessionEnder final : public QObject {
    Q_OBJECT

public:
    explicit SessionEnder(SdBusLoop& bus, SystemdManager* systemd, int graceMs = GraceMs, QObject* parent = nullptr);
    // accounts: the sessions' accounts, whose time is used up on this machine.
    void end(const QStringList& ids, const std::set<std::uint32_t>& accounts);

    // Signals the processes of an account's unrecorded log-ons.
    std::function<void(std::uint32_t account, int signal)> signalUnrecorded;

    static constexpr int GraceMs = 5 * 1000;

private:
    void call(const char* method, const SdBusLoop::Append& arguments);

    SdBusLoop& bus_;
    SystemdManager* systemd_;
    int graceMs_;
};

}  // namespace vespra
