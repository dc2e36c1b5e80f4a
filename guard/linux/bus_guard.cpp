// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_guard.h"

#include <QDBusMetaType>
#include <QDBusMessage>

#include "guard_contract.h"

namespace vespra {

void BusCallers::accountOf(const CallerId& caller, std::function<void(std::optional<std::uint32_t>)> answer) {
    accounts_.accountOf(caller, [answer = std::move(answer)](std::optional<uint> uid) {
        answer(uid ? std::optional<std::uint32_t>(*uid) : std::nullopt);
    });
}

void BusCallers::authorise(const CallerId& caller, std::function<void(bool)> answer) {
    polkit_.authorise(caller, std::move(answer));
}

BusGuard::BusGuard(GuardLogic& logic, QDBusConnection bus, QObject* parent)
    : QObject(parent), logic_(logic), bus_(std::move(bus)) {
    connect(&logic_, &GuardLogic::changed, this, &BusGuard::Changed);
    connect(&logic_, &GuardLogic::showWindow, this, &BusGuard::ShowWindow);
    connect(&logic_, &GuardLogic::report, this, &BusGuard::Report);
    connect(&logic_, &GuardLogic::accountChanged, this,
            [this](const CallerId& target, const QString& kind, const QString& display, bool startEnabled,
                   bool counting, const QString& trayHint) {
                sendTo(target, "AccountChanged", {kind, display, startEnabled, counting, trayHint});
            });
    connect(&logic_, &GuardLogic::accountShowWindow, this,
            [this](const CallerId& target) { sendTo(target, "AccountShowWindow", {}); });
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

void BusGuard::sendTo(const CallerId& target, const char* member, const QList<QVariant>& arguments) {
    QDBusMessage signal =
        QDBusMessage::createTargetedSignal(target, QString::fromLatin1(contract::ObjectPath),
                                           QString::fromLatin1(contract::Interface), QString::fromLatin1(member));
    signal.setArguments(arguments);
    bus_.send(signal);
}

GuardReply BusGuard::later(Shape shape) {
    setDelayedReply(true);
    return [bus = bus_, call = message(), shape](const GuardAnswer& answer) mutable {
        if (answer.error) {
            bus.send(call.createErrorReply(QString::fromLatin1(answer.error), answer.text));
        } else if (shape == Shape::Several) {
            bus.send(call.createReply(answer.value.toList()));
        } else if (shape == Shape::Dictionaries) {
            QList<QVariantMap> rows;
            for (const QVariant& row : answer.value.toList()) rows << row.toMap();
            bus.send(call.createReply(QVariant::fromValue(rows)));
        } else {
            bus.send(call.createReply(answer.value));
        }
    };
}

void BusGuard::Start() { logic_.start(message().service()); }

bool BusGuard::Pause(const QString& password) {
    logic_.pause(message().service(), password, later());
    return false;
}

bool BusGuard::CheckPassword(const QString& password) {
    logic_.checkPassword(message().service(), password, later());
    return false;
}

QString BusGuard::SaveSettings(const QString& currentPassword, const QString& allowance, const QString& newPassword,
                               const QString& confirmation) {
    logic_.saveSettings(message().service(), currentPassword, allowance, newPassword, confirmation, later());
    return {};
}

bool BusGuard::Authorize() {
    logic_.authorize(message().service(), later());
    return false;
}

}  // namespace vespra

namespace vespra {

QString BusGuard::Mine(QString&, bool&, bool&, QString&) {
    logic_.mine(message().service(), later(Shape::Several));
    return {};
}

QList<QVariantMap> BusGuard::Accounts(const QString& password) {
    logic_.accounts(message().service(), password, later(Shape::Dictionaries));
    return {};
}

QString BusGuard::SetAccount(const QString& password, uint account, const QString& kind, const QString& allowances,
                             const QString& hours) {
    logic_.setAccount(message().service(), password, account, kind, allowances, hours, later());
    return {};
}

QString BusGuard::Grant(const QString& password, uint account, uint seconds) {
    logic_.grant(message().service(), password, account, seconds, later());
    return {};
}

QString BusGuard::SetLeft(const QString& password, uint account, uint seconds) {
    logic_.setLeft(message().service(), password, account, seconds, later());
    return {};
}

QString BusGuard::TakeBack(const QString& password, uint account, uint seconds) {
    logic_.takeBack(message().service(), password, account, seconds, later());
    return {};
}

QList<QVariantMap> BusGuard::History(const QString& password, uint account, int days) {
    logic_.history(message().service(), password, account, days, later(Shape::Dictionaries));
    return {};
}

}  // namespace vespra
