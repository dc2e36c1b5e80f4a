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
    : GuardClient(std::make_unique<BusChannel>(bus)), bus_(bus),
      guardSignals_(QString::fromLatin1(GuardServiceName), QString::fromLatin1(GuardObjectPath), bus),
      watcher_(QString::fromLatin1(GuardServiceName), bus, QDBusServiceWatcher::WatchForOwnerChange), view_(view),
      face_(view, std::move(onCounting)) {
    QObject::connect(&guardSignals_, &OrgVespraGuardInterface::Changed, this,
                     [this](const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
                         if (!ownCount_) face_.show(display, startEnabled, counting, trayHint);
                     });
    QObject::connect(&guardSignals_, &OrgVespraGuardInterface::ShowWindow, this, [this] {
        if (!ownCount_) face_.showWindow();
    });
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

void GuardControl::follow() {
    try {
        const GuardProperties now = properties();
        face_.show(now.display, now.startEnabled, now.counting, now.trayHint);
        face_.showStanding(now.reports);
        // Whose count this window shows: the guard tells this connection of its own account's from now on.
        if (const std::optional<OwnCount> own = mine()) showOwn(*own);
    } catch (const VespraError&) {
        // A guard just started may not have its object yet: what it shows then comes with its first Changed.
    }
}

void GuardControl::showOwn(const OwnCount& own) {
    ownCount_ = own.kind != QLatin1String(contract::MachineKind);
    if (own.kind != shownKind_)
        qCDebug(logWindow).noquote() << "this window shows the count of a" << own.kind << "account";
    shownKind_ = own.kind;
    face_.showKind(own.kind);
    face_.show(own.display, own.startEnabled, own.counting, own.trayHint);
}

std::string GuardControl::saveSettings(const std::string& currentPassword, const std::string& allowance,
                                       const std::string& newPassword, const std::string& confirmation) {
    return GuardClient::saveSettings(QString::fromStdString(currentPassword), QString::fromStdString(allowance),
                                     QString::fromStdString(newPassword), QString::fromStdString(confirmation))
        .toStdString();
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
