/*
 * Keeps the set of graphical sessions that logind knows and turns changes of it into two
 * callbacks. The set is filled once from ListSessions and afterwards by signals, each signal
 * passing from logindSignal() to the method for its kind. What counts as graphical is decided when
 * a session is added, by asking logind for its properties; a removal only needs the id. The
 * callbacks must be set before start(), which may call onLogOn itself.
 */
#include "session_watcher.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <cstdio>

namespace vespra {
namespace {

const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");

}  // namespace

SessionWatcher::SessionWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void SessionWatcher::start() {
    // Each signal arrives as its message: its two arguments are read below.
    bool following = true;
    // Subscribing comes before listing, so a session that begins between the two is not missed.
    // The connect stands left of && so that the second signal is still tried when the first fails.
    for (const char* name : {"SessionNew", "SessionRemoved"})
        following = bus_.connect(Login1, ManagerPath, ManagerInterface, QString::fromLatin1(name), this,
                                 SLOT(logindSignal(QDBusMessage))) &&
                    following;
    if (!following) std::fprintf(stderr, "vespra-guard: cannot follow logind's log-ons and log-outs\n");

    const QDBusMessage reply =
        bus_.call(QDBusMessage::createMethodCall(Login1, ManagerPath, ManagerInterface, QStringLiteral("ListSessions")));
    // The subscriptions made above stay in force here, so later log-ons are still noticed; only
    // the sessions already open remain unknown.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "vespra-guard: cannot list logind's sessions: %s\n",
                     reply.errorMessage().toUtf8().constData());
        return;
    }
    // a(susso): id, uid, user name, seat, object path
    const QDBusArgument sessions = reply.arguments().constFirst().value<QDBusArgument>();
    sessions.beginArray();
    while (!sessions.atEnd()) {
        QString id, user, seat;
        uint uid = 0;
        QDBusObjectPath path;
        sessions.beginStructure();
        sessions >> id >> uid >> user >> seat >> path;
        sessions.endStructure();
        if (isGraphical(path)) graphical_.insert(id);
    }
    sessions.endArray();
    if (!graphical_.empty() && onLogOn) onLogOn();
}

// Asks logind with blocking calls. A property that cannot be read, as when the session has just
// ended, comes back as empty text and so makes the session not graphical.
bool SessionWatcher::isGraphical(const QDBusObjectPath& path) const {
    const auto property = [&](const char* name) {
        QDBusMessage get = QDBusMessage::createMethodCall(Login1, path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << SessionInterface << QString::fromLatin1(name);
        const QDBusReply<QDBusVariant> reply = bus_.call(get);
        return reply.isValid() ? reply.value().variant().toString() : QString();
    };
    const QString type = property("Type");
    return property("Class") == QLatin1String("user") &&
           (type == QLatin1String("x11") || type == QLatin1String("wayland") || type == QLatin1String("mir"));
}

void SessionWatcher::logindSignal(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 2) return;
    const QString id = arguments[0].toString();
    const QDBusObjectPath path = arguments[1].value<QDBusObjectPath>();
    if (message.member() == QLatin1String("SessionNew"))
        sessionNew(id, path);
    else if (message.member() == QLatin1String("SessionRemoved"))
        sessionRemoved(id, path);
}

void SessionWatcher::sessionNew(const QString& id, const QDBusObjectPath& path) {
    // The set is looked up first: a session start() already listed costs no further bus calls and
    // does not report a second log-on.
    if (graphical_.count(id) || !isGraphical(path)) return;
    graphical_.insert(id);
    if (onLogOn) onLogOn();
}

void SessionWatcher::sessionRemoved(const QString& id, const QDBusObjectPath&) {
    // erase() gives 0 for an id never added, such as a text console's, so its end cannot report a
    // last log-out while the set is empty.
    if (graphical_.erase(id) && graphical_.empty() && onLastLogOut) onLastLogOut();
}

}  // namespace vespra
