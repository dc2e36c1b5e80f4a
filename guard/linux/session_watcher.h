// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "sd_bus_loop.h"
#include "session_facts.h"
#include "session_feed.h"

namespace vespra {

// Follows logind's sessions and tells, at each change, which are counted (a
// local session of class user whose type is counted; a greeter, a remote
// session such as ssh and a background job are not), whose each is, and
// whether it is locked (its LockedHint, when the lock is trusted).
// Nothing here waits on the bus: every question to logind is asynchronous.
// The sessions are listed again every minute, so that a missed signal is not
// a lost session, and each session's changes (its type) are followed.
//
// What the session's owner may change does not end its count: a session
// once counted stays counted while logind has it, of class user and local,
// whatever type its owner sets later (one who took control of it may). A
// session's changes are read one at a time (a flood of them is folded into
// the read under way), and a read that fails keeps the session as it was
// and is tried again, so that no flood of the owner's can make a session
// drop out of the count.
class SessionWatcher final : public QObject, public SessionFeed {
    Q_OBJECT

public:
    SessionWatcher(SdBusLoop& bus, QStringList countedTypes, bool trustLocks, QObject* parent = nullptr);

    // Subscribes to logind's signals, then lists the sessions there are.
    void start() override;
    std::vector<CountedSession> sessions() const override;

    static constexpr int RereadMs = 2 * 1000;

private:
    void list();
    // Reads the session's properties, then counts it or stops counting it.
    void examine(const QString& id, const QString& path);
    void read(const QString& id, const QString& path);
    void judged(const QString& id, const QString& path, std::optional<CountedSession> counted);
    void removed(const QString& id);
    // A session's properties as logind answered GetAll: empty when it is not counted.
    std::optional<CountedSession> counting(const QString& id, sd_bus_message* properties) const;

    SdBusLoop& bus_;
    QStringList countedTypes_;
    bool trustLocks_;
    QTimer relist_;
    // Every session logind has told of, by id: its object path.
    std::map<QString, QString> known_;
    std::map<QString, CountedSession> counted_;
    // Sessions whose read is under way, and those changed again meanwhile.
    std::set<QString> reading_;
    std::set<QString> changedSince_;
    bool listing_ = false;
};

}  // namespace vespra
