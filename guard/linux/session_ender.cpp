// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_ender.h"

#include <QTimer>

#include <csignal>

#include "log.h"
#include "unrecorded_log_ons.h"

namespace vespra {

SessionEnder::SessionEnder(SdBusLoop& bus, SystemdManager* systemd, int graceMs, QObject* parent)
    : QObject(parent), bus_(bus), systemd_(systemd), graceMs_(graceMs) {}

void SessionEnder::call(const char* method, const SdBusLoop::Append& arguments) {
    // No reply is waited for: an end that fails is asked for again by the tick.
    bus_.call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", method, arguments,
              {});
}

void SessionEnder::end(const QStringList& allIds, const std::set<std::uint32_t>& accounts) {
    // What logind has no record of, it cannot end: its processes are signalled.
    QStringList ids;
    std::set<std::uint32_t> unrecorded;
    for (const QString& id : allIds) {
        if (const auto account = UnrecordedLogOns::accountOf(id)) {
            if (*account != 0) unrecorded.insert(*account);
        } else {
            ids << id;
        }
    }
    const auto signalAll = [this](const std::set<std::uint32_t>& owners, std::initializer_list<int> which) {
        if (!signalUnrecorded) return;
        for (std::uint32_t uid : owners)
            for (int signal : which) signalUnrecorded(uid, signal);
    };
    signalAll(unrecorded, {SIGTERM, SIGHUP});
    // root is the administrator's: never ended beyond its sessions.
    std::set<std::uint32_t> people = accounts;
    people.erase(0);
    const auto account = [](std::uint32_t uid) {
        return [uid](sd_bus_message* m) { return sd_bus_message_append(m, "u", uid); };
    };
    const auto session = [](const QString& id) {
        return [id = id.toUtf8()](sd_bus_message* m) { return sd_bus_message_append(m, "s", id.constData()); };
    };
    for (std::uint32_t uid : people)
        call("SetUserLinger", [uid](sd_bus_message* m) { return sd_bus_message_append(m, "ubb", uid, 0, 0); });
    for (const QString& id : ids) call("TerminateSession", session(id));
    QTimer::singleShot(graceMs_, this, [this, ids, people, account, unrecorded, signalAll] {
        signalAll(unrecorded, {SIGKILL});
        for (const QString& id : ids) {
            call("KillSession", [id = id.toUtf8()](sd_bus_message* m) {
                return sd_bus_message_append(m, "ssi", id.constData(), "all", std::int32_t(SIGKILL));
            });
            if (systemd_) systemd_->killSession(id);
        }
        for (std::uint32_t uid : people) {
            qCInfo(logSessions) << "account" << uid << "is out of time: everything it runs is ended";
            call("TerminateUser", account(uid));
            if (systemd_) systemd_->stopUserManager(uid);
        }
    });
}

}  // namespace vespra
