// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <set>

namespace vespra {

// The session types counted by default: every local log-on, the text
// console (and a desktop started from it with startx) included.
inline const QStringList DefaultCountedSessionTypes{QStringLiteral("x11"), QStringLiteral("wayland"),
                                                    QStringLiteral("mir"), QStringLiteral("tty")};

// Follows logind's sessions and tells when a counted log-on begins (a local
// session of class user whose type is counted; a greeter, a remote session
// such as ssh and a background job are not) and when the last one has ended.
// Nothing here waits on the bus: every question to logind is asynchronous.
// The sessions are listed again every minute, so that a missed signal is not
// a lost session, and each session's changes (its type) are followed.
class SessionWatcher final : public QObject {
    Q_OBJECT

public:
    SessionWatcher(QDBusConnection bus, QStringList countedTypes, QObject* parent = nullptr);

    // Subscribes to logind's signals, then lists the sessions there are: when
    // any is counted, that is one log-on.
    void start();
    bool anyCounted() const { return !counted_.empty(); }
    QStringList counted() const;

    std::function<void()> onLogOn;
    std::function<void()> onLastLogOut;
    // After each listing (every minute).
    std::function<void()> onListed;

    static constexpr int RelistMs = 60 * 1000;

private slots:
    void managerSignal(const QDBusMessage& message);
    void propertiesChanged(const QDBusMessage& message);

private:
    void list();
    // Reads the session's properties, then counts it or stops counting it.
    void examine(const QString& id, const QString& path);
    void judged(const QString& id, const QString& path, bool counts);
    void removed(const QString& id);

    QDBusConnection bus_;
    QStringList countedTypes_;
    QTimer relist_;
    // Every session logind has told of, by id: its object path.
    std::map<QString, QString> known_;
    std::set<QString> counted_;
};

}  // namespace vespra
