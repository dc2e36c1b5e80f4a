// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "session_facts.h"
#include "session_feed.h"
#include "unrecorded_log_ons.h"

struct sd_login_monitor;

namespace vespra {

// Follows logind's sessions in logind's own records on this machine
// (/run/systemd/sessions, listed and watched through sd-login, each record
// read as SessionRecord tells), not on the bus: what a caller
// does to the bus delays no log-on's count. The records are read again at
// each change of them (changes that come in a burst are read once, a moment
// later) and every minute.
//
// A log-on that logind has no record of (UnrecordedLogOns: pam_systemd is
// optional, and logind may not answer, or have no room in /run) is counted
// as a session of its account all the same, looked for every ScanMs.
//
// logind writes no session's lock to its records: a guard that trusts locks
// follows the sessions on the bus (SessionWatcher).
class LoginRecords final : public QObject, public SessionFeed {
    Q_OBJECT

public:
    explicit LoginRecords(QStringList countedTypes, QObject* parent = nullptr);
    ~LoginRecords() override;

    // Whether this machine's logind keeps its records where sd-login reads them.
    static bool here();
    // Watches the records; false, said in `refused`, when they cannot be watched.
    bool watch(QString& refused);
    void start() override;
    std::vector<CountedSession> sessions() const override;
    // Sends `signal` to the processes of the account's unrecorded log-ons:
    // logind cannot end what it has no record of.
    int signalUnrecorded(std::uint32_t account, int signal) const;

    // How long a burst of changes is gathered before the records are read again.
    static constexpr int GatherMs = 50;

private:
    void read();
    void scan();
    // Tells of the counted sessions, recorded and not, when they changed.
    void publish();
    // One session's record: nothing when it is not there, or cannot be read now.
    std::optional<SessionFacts> factsOf(const QString& id);

    QStringList countedTypes_;
    sd_login_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> changes_;
    QTimer gather_;
    QTimer relist_;
    QTimer scan_;
    UnrecordedLogOns logOns_{"/proc", UnrecordedLogOns::unifiedRoot()};
    // Every session logind has a record of, counted or not.
    std::set<QString> recorded_;
    std::map<QString, CountedSession> counted_;
    std::map<QString, CountedSession> unrecorded_;
    std::map<QString, CountedSession> published_;
    // Sessions whose record had lines of its owner's, said once each.
    std::set<QString> tampered_;
};

}  // namespace vespra
