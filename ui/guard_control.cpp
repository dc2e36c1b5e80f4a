// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_control.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include "bus_channel.h"
#include "cls.h"
#include "guard_link.h"
#include "log.h"
#include "vespra_error.h"

namespace vespra {

GuardControl::GuardControl(QDBusConnection bus, MainView& view, std::function<void(bool)> onCounting)
    : GuardLinkControl(std::make_unique<BusChannel>(bus), view, std::move(onCounting)), bus_(bus),
      guardSignals_(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath), bus),
      watcher_(QString::fromLatin1(GuardServiceName), bus, QDBusServiceWatcher::WatchForOwnerChange) {
    QObject::connect(&guardSignals_, &OrgVespraGuardInterface::Changed, this, &GuardControl::showMachine);
    QObject::connect(&guardSignals_, &OrgVespraGuardInterface::ShowWindow, this, &GuardControl::showMachineWindow);
    QObject::connect(
        &guardSignals_, &OrgVespraGuardInterface::AccountChanged, this,
        [this](const QString& kind, const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
            showOwn(OwnCount{kind, display, startEnabled, counting, trayHint});
        });
    QObject::connect(&guardSignals_, &OrgVespraGuardInterface::AccountShowWindow, &face_, &GuardFace::showWindow);
    QObject::connect(&guardSignals_, &OrgVespraGuardInterface::Report, &face_, &GuardFace::report);
    QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     [this](const QString&, const QString&, const QString& newOwner) {
                         if (newOwner.isEmpty())
                             face_.lost(QString::fromUtf8(GuardAwayHint));
                         else
                             follow();
                     });
}

void GuardControl::startUp() {
    // What the load routine does to the window in every mode: no taskbar button, alpha 225.
    view_.styleAsToolWindow();
    if (bus_.interface()->isServiceRegistered(QString::fromLatin1(GuardServiceName)))
        follow();
    else
        face_.lost(QString::fromUtf8(GuardAwayHint));
}

void GuardControl::authorise(std::function<void(bool)> done) {
    // polkit may wait minutes for the parent to type: nothing here waits.
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath),
                                       QString::fromLatin1(contract::Interface), QStringLiteral("Authorize"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 6 * 60 * 1000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        done(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
             reply.arguments().constFirst().toBool());
    });
}

bool guardCounts(const QDBusConnection& bus, bool ownStoreExists) {
    if (!bus.isConnected()) return false;
    return !ownStoreExists || bus.interface()->isServiceRegistered(QString::fromLatin1(GuardServiceName));
}

std::optional<ControlFactory> guardControl(bool ownStoreExists) {
    const QDBusConnection systemBus = QDBusConnection::systemBus();
    if (!guardCounts(systemBus, ownStoreExists)) return std::nullopt;
    return ControlFactory([systemBus](TForm1& window) {
        return std::make_unique<GuardControl>(systemBus, window,
                                              [&window](bool counting) { window.setCountingElsewhere(counting); });
    });
}

}  // namespace vespra
