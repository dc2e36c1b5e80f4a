// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_link_control.h"

#include "guard_contract.h"
#include "log.h"

namespace vespra {

GuardLinkControl::GuardLinkControl(std::unique_ptr<GuardChannel> channel, MainView& view,
                                   std::function<void(bool)> onCounting)
    : GuardClient(std::move(channel)), view_(view), face_(view, std::move(onCounting)) {}

std::string GuardLinkControl::saveSettings(const std::string& currentPassword, const std::string& allowance,
                                           const std::string& newPassword, const std::string& confirmation) {
    return GuardClient::saveSettings(QString::fromStdString(currentPassword), QString::fromStdString(allowance),
                                     QString::fromStdString(newPassword), QString::fromStdString(confirmation))
        .toStdString();
}

void GuardLinkControl::follow() {
    try {
        const GuardProperties now = properties();
        face_.show(now.display, now.startEnabled, now.counting, now.trayHint);
        face_.showStanding(now.reports);
        // Whose count this window shows: the guard tells this connection of its own account's from now on.
        if (const std::optional<OwnCount> own = mine()) showOwn(*own);
    } catch (const VespraError&) {
        // A guard just started may not have its object yet, and one that is
        // lost is looked for again: what it shows comes when it answers.
    }
}

void GuardLinkControl::showMachine(const QString& display, bool startEnabled, bool counting, const QString& trayHint) {
    if (!ownCount_) face_.show(display, startEnabled, counting, trayHint);
}

void GuardLinkControl::showMachineWindow() {
    if (!ownCount_) face_.showWindow();
}

void GuardLinkControl::showOwn(const OwnCount& own) {
    ownCount_ = own.kind != QLatin1String(contract::MachineKind);
    if (own.kind != shownKind_)
        qCDebug(logWindow).noquote() << "this window shows the count of a" << own.kind << "account";
    shownKind_ = own.kind;
    face_.showKind(own.kind);
    face_.show(own.display, own.startEnabled, own.counting, own.trayHint);
}

}  // namespace vespra
