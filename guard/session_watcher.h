#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <functional>
#include <set>

namespace vespra {

// Follows logind's sessions and tells when a graphical log-on begins (a
// user session of type x11, wayland or mir; a greeter is not a log-on) and
// when the last one has ended.
class SessionWatcher final : public QObject {
    Q_OBJECT

public:
    explicit SessionWatcher(QDBusConnection bus, QObject* parent = nullptr);

    // Subscribes to logind's signals, then reads the sessions there are: when
    // any is graphical, that counts as one log-on.
    void start();
    bool anyGraphical() const { return !graphical_.empty(); }

    std::function<void()> onLogOn;
    std::function<void()> onLastLogOut;

private slots:
    void logindSignal(const QDBusMessage& message);

private:
    void sessionNew(const QString& id, const QDBusObjectPath& path);
    void sessionRemoved(const QString& id, const QDBusObjectPath& path);
    bool isGraphical(const QDBusObjectPath& path) const;

    QDBusConnection bus_;
    std::set<QString> graphical_;
};

}  // namespace vespra
