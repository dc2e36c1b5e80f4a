// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "family_guard.h"

namespace vespra {

// One session as Windows lists it.
struct WindowsSession {
    unsigned long id = 0;
    QString user;               // empty: no one is logged on in it (session 0, a log-on screen)
    bool remote = false;        // Remote Desktop: counted unless the settings leave it out
    std::uint32_t account = 0;  // the user's RID; 0 when it cannot be told
    bool locked = false;        // locked by the system (WTS_SESSIONSTATE_LOCK)
    qint64 sinceMs = 0;         // its log-on, in milliseconds since the epoch; 0 when it cannot be told
};

// Where the sessions come from: Windows' own list (WTS), or, for the tests,
// a file that stands in for it.
class SessionSource {
public:
    virtual ~SessionSource() = default;
    virtual std::vector<WindowsSession> list() = 0;
    virtual void logOff(unsigned long session) = 0;
};

// Every interactive session with a user (WTSEnumerateSessionsW), the console
// session with its user included (the one session wine has).
std::unique_ptr<SessionSource> makeWtsSessions();
// Lines "ID USER" in a file, each followed by any of "rdp", "locked",
// "rid=N" (the user's RID) and "since=MS" (its log-on, in milliseconds since
// the epoch); each log-off asked for is written to FILE.logoff
// as "ID". For tests, where Windows' session changes cannot be made.
std::unique_ptr<SessionSource> makeSessionsFile(const QString& file);

// Follows the counted sessions: told of each change (SERVICE_CONTROL_SESSIONCHANGE,
// a log-on, a lock), and listing them again every minute so that a missed
// change is not a lost session.
class WindowsSessions final : public QObject {
    Q_OBJECT

public:
    // trustLocks: a locked session is told as locked (and not counted);
    // countRemote: a Remote Desktop session counts as any other.
    WindowsSessions(SessionSource& source, bool trustLocks, bool countRemote, QObject* parent = nullptr);
    void start();
    // Lists the sessions again now: a session changed.
    void relist();
    bool anyCounted() const { return !counted_.empty(); }
    // Ends every counted session (WTSLogoffSession).
    void logOffCounted();
    // Ends these sessions.
    void logOff(const QStringList& ids);

    // After each listing that changed the counted sessions.
    std::function<void(const std::vector<CountedSession>&)> onChanged;
    std::function<void()> onListed;

    static constexpr int RelistMs = 60 * 1000;

private:
    SessionSource& source_;
    bool trustLocks_;
    bool countRemote_;
    QTimer relist_;
    std::map<unsigned long, CountedSession> counted_;
};

}  // namespace vespra
