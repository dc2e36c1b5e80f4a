// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <functional>
#include <vector>

#include "family_guard.h"

namespace vespra {

// Where the guard learns of logind's sessions: its records on this machine
// (LoginRecords), or its answers on a bus (SessionWatcher).
class SessionFeed {
public:
    virtual ~SessionFeed() = default;
    // Follows the sessions from now on, and tells of those there are.
    virtual void start() = 0;
    virtual std::vector<CountedSession> sessions() const = 0;
    QStringList counted() const {
        QStringList ids;
        for (const CountedSession& session : sessions()) ids << session.id;
        return ids;
    }

    // After each change of the counted sessions.
    std::function<void(const std::vector<CountedSession>&)> onChanged;
    // After each listing (every minute at least).
    std::function<void()> onListed;

    static constexpr int RelistMs = 60 * 1000;
};

}  // namespace vespra
