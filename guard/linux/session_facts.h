// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "family_guard.h"

namespace vespra {

// The session types counted by default: every local log-on, the text
// console (and a desktop started from it with startx) included.
inline const QStringList DefaultCountedSessionTypes{QStringLiteral("x11"), QStringLiteral("wayland"),
                                                    QStringLiteral("mir"), QStringLiteral("tty")};

// What logind tells of one session, over the bus or in its own records.
struct SessionFacts {
    std::uint32_t account = 0;
    // logind's: the class and whether it is remote. The type, its owner may
    // set; the type it was made with (logind's records keep it), not.
    QString sessionClass;
    QString type;
    QString originalType;
    bool remote = false;
    bool locked = false;
    // When logind made the session, in milliseconds since the epoch.
    qint64 sinceMs = 0;
};

// logind's own names for its sessions ("3", "c1"): no other is one of
// logind's, nor a part of a unit's name (session-ID.scope).
bool isSessionName(const QString& id);

// Whether a session is counted, and how: a local session of class user
// whose type, or the type it was made with, is counted, and every local
// session of class background. What the owner may
// change does not end its count: a session counted before (`before`, for
// the same account) stays counted whatever type its owner sets later. root is the administrator's own
// account: never counted, as SYSTEM is not on Windows. Its lock counts only
// where locks are trusted.
std::optional<CountedSession> countedSession(const QString& id, const SessionFacts& facts, const CountedSession* before,
                                             const QStringList& countedTypes, bool trustLocks);

}  // namespace vespra
