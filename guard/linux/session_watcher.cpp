// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_watcher.h"

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "log.h"

namespace vespra {
namespace {

constexpr const char* Login1 = "org.freedesktop.login1";
constexpr const char* ManagerPath = "/org/freedesktop/login1";
constexpr const char* ManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* SessionInterface = "org.freedesktop.login1.Session";
constexpr const char* PropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* SessionPaths = "/org/freedesktop/login1/session";

QString errorOf(sd_bus_message* reply) {
    if (!reply) return QStringLiteral("the call could not be sent");
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    return error ? QString::fromUtf8(error->message ? error->message : error->name) : QString();
}

bool isAnswer(sd_bus_message* reply) { return reply && !sd_bus_message_is_method_error(reply, nullptr); }

}  // namespace

SessionWatcher::SessionWatcher(SdBusLoop& bus, QStringList countedTypes, bool trustLocks, QObject* parent)
    : QObject(parent), bus_(bus), countedTypes_(std::move(countedTypes)), trustLocks_(trustLocks) {
    relist_.setInterval(RelistMs);
    connect(&relist_, &QTimer::timeout, this, [this] { list(); });
}

std::vector<CountedSession> SessionWatcher::sessions() const {
    std::vector<CountedSession> sessions;
    for (const auto& entry : counted_) sessions.push_back(entry.second);
    return sessions;
}

void SessionWatcher::start() {
    // Only logind's own signals arrive here: each is matched to the name's owner.
    const auto managerSignal = [this](bool isNew) {
        return [this, isNew](sd_bus_message* message) {
            const char *id = nullptr, *path = nullptr;
            if (sd_bus_message_read(message, "so", &id, &path) < 0) return;
            if (!isNew) return removed(QString::fromUtf8(id));
            known_[QString::fromUtf8(id)] = QString::fromUtf8(path);
            examine(QString::fromUtf8(id), QString::fromUtf8(path));
        };
    };
    bus_.onSignal(Login1, ManagerPath, false, ManagerInterface, "SessionNew", managerSignal(true));
    bus_.onSignal(Login1, ManagerPath, false, ManagerInterface, "SessionRemoved", managerSignal(false));
    // Every session object's changes; the path is read from each message.
    bus_.onSignal(
        Login1, SessionPaths, true, PropertiesInterface, "PropertiesChanged", [this](sd_bus_message* message) {
            const char* interface = nullptr;
            if (sd_bus_message_read(message, "s", &interface) < 0 || std::string_view(interface) != SessionInterface)
                return;
            const QString path = QString::fromUtf8(sd_bus_message_get_path(message));
            for (const auto& [id, known] : known_)
                if (known == path) return examine(id, known);
        });
    list();
    relist_.start();
}

void SessionWatcher::list() {
    if (listing_) return;  // the last listing has not come back yet
    listing_ = true;
    bus_.call(Login1, ManagerPath, ManagerInterface, "ListSessions", {}, [this](sd_bus_message* reply) {
        listing_ = false;
        // a(susso): id, uid, user name, seat, object path
        std::map<QString, QString> listed;
        int r = isAnswer(reply) ? sd_bus_message_enter_container(reply, 'a', "(susso)") : -EINVAL;
        while (r > 0) {
            const char *id = nullptr, *user = nullptr, *seat = nullptr, *path = nullptr;
            std::uint32_t uid = 0;
            r = sd_bus_message_read(reply, "(susso)", &id, &uid, &user, &seat, &path);
            if (r > 0) listed[QString::fromUtf8(id)] = QString::fromUtf8(path);
        }
        if (r < 0) {
            qCWarning(logSessions).noquote() << "cannot list logind's sessions:" << errorOf(reply);
            return;
        }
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
    const QByteArray objectPath = path.toUtf8();
    bus_.call(
        Login1, objectPath.constData(), PropertiesInterface, "GetAll",
        [](sd_bus_message* call) { return sd_bus_message_append(call, "s", SessionInterface); },
        [this, id, path](sd_bus_message* reply) {
            reading_.erase(id);
            const auto again = [this, id] {
                const auto known = known_.find(id);
                if (known != known_.end()) examine(id, known->second);
            };
            if (!isAnswer(reply)) {
                // Not an answer about the session: it stays as it was. One that
                // ended is told by SessionRemoved, or by the next listing.
                qCDebug(logSessions).noquote() << "cannot read session" << id << "now:" << errorOf(reply);
                QTimer::singleShot(RereadMs, this, again);
                return;
            }
            if (changedSince_.count(id)) return again();  // what was read is old already
            judged(id, path, counting(id, reply));
        });
}

std::optional<CountedSession> SessionWatcher::counting(const QString& id, sd_bus_message* properties) const {
    std::optional<std::uint32_t> uid;
    SessionFacts facts;
    int remote = 0, locked = 0;
    std::uint64_t timestampUs = 0;
    if (sd_bus_message_enter_container(properties, 'a', "{sv}") < 0) return std::nullopt;
    for (;;) {
        int r = sd_bus_message_enter_container(properties, 'e', "sv");
        if (r == 0) break;
        const char* key = nullptr;
        if (r > 0) r = sd_bus_message_read_basic(properties, 's', &key);
        if (r < 0) return std::nullopt;
        const std::string_view name = key;
        const char* text = nullptr;
        if (name == "User") {
            // (uo): the account and its object.
            std::uint32_t account = 0;
            const char* object = nullptr;
            r = sd_bus_message_read(properties, "v", "(uo)", &account, &object);
            uid = account;
        } else if (name == "Class" || name == "Type") {
            r = sd_bus_message_read(properties, "v", "s", &text);
            if (r >= 0) (name == "Class" ? facts.sessionClass : facts.type) = QString::fromUtf8(text);
        } else if (name == "Remote") {
            r = sd_bus_message_read(properties, "v", "b", &remote);
        } else if (name == "LockedHint") {
            r = sd_bus_message_read(properties, "v", "b", &locked);
        } else if (name == "Timestamp") {
            // When logind made the session, in microseconds since the epoch.
            r = sd_bus_message_read(properties, "v", "t", &timestampUs);
        } else {
            r = sd_bus_message_skip(properties, "v");
        }
        if (r < 0 || sd_bus_message_exit_container(properties) < 0) return std::nullopt;
    }
    if (!uid) return std::nullopt;
    facts.account = *uid;
    facts.sinceMs = qint64(timestampUs / 1000);
    facts.remote = remote;
    facts.locked = locked;
    const auto already = counted_.find(id);
    return countedSession(id, facts, already == counted_.end() ? nullptr : &already->second, countedTypes_,
                          trustLocks_);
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

}  // namespace vespra
