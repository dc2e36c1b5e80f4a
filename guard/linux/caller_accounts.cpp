// SPDX-License-Identifier: GPL-3.0-or-later
#include "caller_accounts.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vespra {
namespace {

const QString Bus = QStringLiteral("org.freedesktop.DBus");
const QString BusPath = QStringLiteral("/org/freedesktop/DBus");

}  // namespace

CallerAccounts::CallerAccounts(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    bus_.connect(Bus, BusPath, Bus, QStringLiteral("NameOwnerChanged"), this,
                 SLOT(nameOwnerChanged(QString, QString, QString)));
}

void CallerAccounts::accountOf(const QString& uniqueName, Answer answer) {
    if (const auto found = known_.find(uniqueName); found != known_.end()) return answer(found->second);
    auto& waiting = asking_[uniqueName];
    waiting.push_back(std::move(answer));
    if (waiting.size() > 1) return;  // already asked
    QDBusMessage ask = QDBusMessage::createMethodCall(Bus, BusPath, Bus, QStringLiteral("GetConnectionUnixUser"));
    ask << uniqueName;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, uniqueName] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        std::optional<uint> account;
        // A connection that is gone already has no account to keep.
        if (reply.isValid()) {
            account = reply.value();
            known_[uniqueName] = *account;
        }
        auto waiting = std::move(asking_[uniqueName]);
        asking_.erase(uniqueName);
        for (auto& answer : waiting) answer(account);
    });
}

void CallerAccounts::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (!newOwner.isEmpty() || !name.startsWith(u':')) return;
    known_.erase(name);
    if (onGone) onGone(name);
}

}  // namespace vespra
