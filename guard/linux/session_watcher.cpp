// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_watcher.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include "log.h"

namespace vespra {
namespace {

const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString SessionPathPrefix = QStringLiteral("/org/freedesktop/login1/session/");

}  // namespace

SessionWatcher::SessionWatcher(QDBusConnection bus, QStringList countedTypes, bool trustLocks, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), countedTypes_(std::move(countedTypes)), trustLocks_(trustLocks) {
    relist_.setInterval(RelistMs);
    connect(&relist_, &QTimer::timeout, this, [this] { list(); });
}

QStringList SessionWatcher::counted() const {
    QStringList ids;
    for (const auto& entry : counted_) ids << entry.first;
    return ids;
}

std::vector<CountedSession> SessionWatcher::sessions() const {
    std::vector<CountedSession> sessions;
    for (const auto& entry : counted_) sessions.push_back(entry.second);
    return sessions;
}

void SessionWatcher::start() {
    // Only logind's own signals arrive here: a signal is matched to the name's owner.
    bool following = true;
    for (const char* name : {"SessionNew", "SessionRemoved"})
        following = bus_.connect(Login1, ManagerPath, ManagerInterface, QString::fromLatin1(name), this,
                                 SLOT(managerSignal(QDBusMessage))) &&
                    following;
    // Every session object's changes; the path is read from each message.
    following = bus_.connect(Login1, QString(), PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                             SLOT(propertiesChanged(QDBusMessage))) &&
                following;
    if (!following) qCWarning(logSessions) << "cannot follow logind's log-ons and log-outs";
    list();
    relist_.start();
}

void SessionWatcher::list() {
    if (listing_) return;  // the last listing has not come back yet
    listing_ = true;
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(QDBusMessage::createMethodCall(Login1, ManagerPath, ManagerInterface,
                                                                                  QStringLiteral("ListSessions"))),
                                    this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        listing_ = false;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCWarning(logSessions).noquote() << "cannot list logind's sessions:" << reply.errorMessage();
            return;
        }
        // a(susso): id, uid, user name, seat, object path
        std::map<QString, QString> listed;
        const QDBusArgument sessions = reply.arguments().constFirst().value<QDBusArgument>();
        sessions.beginArray();
        while (!sessions.atEnd()) {
            QString id, user, seat;
            uint uid = 0;
            QDBusObjectPath path;
            sessions.beginStructure();
            sessions >> id >> uid >> user >> seat >> path;
            sessions.endStructure();
            listed[id] = path.path();
        }
        sessions.endArray();
        // Sessions whose end was missed end now; the others are looked at again.
        std::map<QString, QString> gone;
        for (const auto& entry : known_)
            if (!listed.count(entry.first)) gone.insert(entry);
        for (const auto& entry : gone) removed(entry.first);
        for (const auto& [id, path] : listed) {
            known_[id] = path;
            examine(id, path);
        }
        if (onListed) onListed();
    });
}

void SessionWatcher::examine(const QString& id, const QString& path) {
    if (reading_.count(id)) {
        changedSince_.insert(id);  // read again once the read under way is back
        return;
    }
    read(id, path);
}

void SessionWatcher::read(const QString& id, const QString& path) {
    reading_.insert(id);
    changedSince_.erase(id);
    QDBusMessage get = QDBusMessage::createMethodCall(Login1, path, PropertiesInterface, QStringLiteral("GetAll"));
    get << SessionInterface;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id, path] {
        watcher->deleteLater();
        reading_.erase(id);
        const QDBusMessage reply = watcher->reply();
        const auto again = [this, id] {
            const auto known = known_.find(id);
            if (known != known_.end()) examine(id, known->second);
        };
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            // Not an answer about the session: it stays as it was. One that
            // ended is told by SessionRemoved, or by the next listing.
            qCDebug(logSessions).noquote() << "cannot read session" << id << "now:" << reply.errorMessage();
            QTimer::singleShot(RereadMs, this, again);
            return;
        }
        if (changedSince_.count(id)) return again();  // what was read is old already
        QVariantMap properties;
        reply.arguments().constFirst().value<QDBusArgument>() >> properties;
        // User: (uo), the account and its object.
        uint uid = 0;
        QDBusObjectPath userPath;
        const QVariant user = properties.value(QStringLiteral("User"));
        if (!user.canConvert<QDBusArgument>()) return judged(id, path, std::nullopt);
        const QDBusArgument userArgument = user.value<QDBusArgument>();
        userArgument.beginStructure();
        userArgument >> uid >> userPath;
        userArgument.endStructure();
        // The class and whether it is remote are logind's; the type, its owner may set.
        const bool person = properties.value(QStringLiteral("Class")).toString() == QLatin1String("user") &&
                            !properties.value(QStringLiteral("Remote")).toBool();
        const auto already = counted_.find(id);
        const bool keptCounting = already != counted_.end() && already->second.account == uid;
        // root is the administrator's own account: never counted, as SYSTEM is not on Windows.
        if (!person || uid == 0 ||
            !(keptCounting || countedTypes_.contains(properties.value(QStringLiteral("Type")).toString())))
            return judged(id, path, std::nullopt);
        // Timestamp: when logind made the session, in microseconds since the epoch.
        const qint64 sinceMs = qint64(properties.value(QStringLiteral("Timestamp")).toULongLong() / 1000);
        judged(
            id, path,
            CountedSession{id, uid, trustLocks_ && properties.value(QStringLiteral("LockedHint")).toBool(), sinceMs});
    });
}

void SessionWatcher::judged(const QString& id, const QString& path, std::optional<CountedSession> counted) {
    // An answer about a session that has ended since it was asked for.
    const auto known = known_.find(id);
    if (known == known_.end() || known->second != path) return;
    if (!counted) {
        if (counted_.erase(id) && onChanged) onChanged(sessions());
        return;
    }
    const auto found = counted_.find(id);
    if (found != counted_.end() && found->second == *counted) return;
    if (found == counted_.end()) qCDebug(logSessions).noquote() << "session" << id << "is counted";
    qCDebug(logSessions).noquote() << "session" << id << "is of account" << counted->account
                                   << (counted->locked ? "and locked" : "and not locked");
    counted_[id] = *counted;
    if (onChanged) onChanged(sessions());
}

void SessionWatcher::removed(const QString& id) {
    qCDebug(logSessions).noquote() << "session" << id << "ended";
    known_.erase(id);
    changedSince_.erase(id);
    if (counted_.erase(id) && onChanged) onChanged(sessions());
}

void SessionWatcher::managerSignal(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 2) return;
    const QString id = arguments[0].toString();
    const QString path = arguments[1].value<QDBusObjectPath>().path();
    if (message.member() == QLatin1String("SessionNew")) {
        known_[id] = path;
        examine(id, path);
    } else if (message.member() == QLatin1String("SessionRemoved")) {
        removed(id);
    }
}

void SessionWatcher::propertiesChanged(const QDBusMessage& message) {
    if (!message.path().startsWith(SessionPathPrefix) || message.arguments().isEmpty() ||
        message.arguments().constFirst().toString() != SessionInterface)
        return;
    for (const auto& [id, path] : known_)
        if (path == message.path()) return examine(id, path);
}

}  // namespace vespra
