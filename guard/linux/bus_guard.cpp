// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_guard.h"

#include <QDBusMessage>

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
}

GuardReply BusGuard::later() {
    setDelayedReply(true);
    return [bus = bus_, call = message()](const GuardAnswer& answer) mutable {
        if (answer.error)
            bus.send(call.createErrorReply(QString::fromLatin1(answer.error), answer.text));
        else
            bus.send(call.createReply(answer.value));
    };
}

void BusGuard::Start() { logic_.start(); }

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
