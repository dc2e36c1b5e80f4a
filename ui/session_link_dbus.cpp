// SPDX-License-Identifier: GPL-3.0-or-later
// The session's name on the session bus: org.vespra.Window, owned by the
// first start, with one method, Show; a later start calls it and ends.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>

#include "log.h"
#include "session_link.h"

namespace vespra {
namespace {

constexpr const char* WindowServiceName = "org.vespra.Window";
constexpr const char* WindowObjectPath = "/org/vespra/Window";
constexpr const char* WindowInterface = "org.vespra.Window";

class BusSessionLink final : public QObject, public SessionLink {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vespra.Window")

public:
    void onShowAsked(std::function<void()> show) override { show_ = std::move(show); }

public slots:
    Q_SCRIPTABLE void Show() {
        if (show_) show_();
    }

private:
    std::function<void()> show_;
};

}  // namespace

std::unique_ptr<SessionLink> claimSession() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::make_unique<UnlinkedSession>();
    auto link = std::make_unique<BusSessionLink>();
    // Registered before the name is owned, so that a later start that sees
    // the name finds the method behind it.
    bus.registerObject(QString::fromLatin1(WindowObjectPath), link.get(), QDBusConnection::ExportScriptableSlots);
    const auto claimed = bus.interface()->registerService(QString::fromLatin1(WindowServiceName),
                                                          QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) return link;
    bus.unregisterObject(QString::fromLatin1(WindowObjectPath));
    if (!claimed.isValid()) {
        // The bus answered nothing sensible: better two windows than none.
        qCWarning(logBus).noquote().nospace()
            << "the session bus did not answer (" << claimed.error().message() << "); this start runs on its own";
        return std::make_unique<UnlinkedSession>();
    }
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(QString::fromLatin1(WindowServiceName), QString::fromLatin1(WindowObjectPath),
                                       QString::fromLatin1(WindowInterface), QStringLiteral("Show")));
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCWarning(logBus).noquote().nospace() << "the running window did not answer (" << reply.errorMessage() << ")";
    return nullptr;
}

}  // namespace vespra

#include "session_link_dbus.moc"
