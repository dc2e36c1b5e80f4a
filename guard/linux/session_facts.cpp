// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_facts.h"

namespace vespra {

bool isSessionName(const QString& id) {
    if (id.isEmpty() || id.size() > 64) return false;
    for (QChar c : id)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

std::optional<CountedSession> countedSession(const QString& id, const SessionFacts& facts, const CountedSession* before,
                                             const QStringList& countedTypes, bool trustLocks) {
    // A local background session (su or runuser with no terminal) is a
    // log-on of the account all the same: from a log-on that logind has no
    // record of, it is where the account goes on, of no type that is counted.
    const bool background = facts.sessionClass == QLatin1String("background");
    const bool person = (facts.sessionClass == QLatin1String("user") || background) && !facts.remote;
    const bool keptCounting = before && before->account == facts.account;
    const bool countedType = countedTypes.contains(facts.type) ||
                             (!facts.originalType.isEmpty() && countedTypes.contains(facts.originalType));
    if (!person || facts.account == 0 || !(keptCounting || countedType || background)) return std::nullopt;
    return CountedSession{id, facts.account, trustLocks && facts.locked, facts.sinceMs};
}

}  // namespace vespra
