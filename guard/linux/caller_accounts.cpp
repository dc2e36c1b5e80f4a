// SPDX-License-Identifier: GPL-3.0-or-later
#include "caller_accounts.h"

#include <cstdint>

namespace vespra {
namespace {

constexpr const char* Bus = "org.freedesktop.DBus";
constexpr const char* BusPath = "/org/freedesktop/DBus";

}  // namespace

CallerAccounts::CallerAccounts(SdBusLoop& bus) : bus_(bus) {
    bus_.onSignal(Bus, BusPath, false, Bus, "NameOwnerChanged", [this](sd_bus_message* message) {
        const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0) return;
        if (*newOwner || name[0] != ':') return;
        const QString gone = QString::fromLatin1(name);
        known_.erase(gone);
        if (onGone) onGone(gone);
    });
}

void CallerAccounts::accountOf(const QString& uniqueName, Answer answer) {
    if (const auto found = known_.find(uniqueName); found != known_.end()) return answer(found->second);
    auto& waiting = asking_[uniqueName];
    waiting.push_back(std::move(answer));
    if (waiting.size() > 1) return;  // already asked
    const QByteArray name = uniqueName.toLatin1();
    bus_.call(
        Bus, BusPath, Bus, "GetConnectionUnixUser",
        [name](sd_bus_message* call) { return sd_bus_message_append(call, "s", name.constData()); },
        [this, uniqueName](sd_bus_message* reply) {
            std::optional<uint> account;
            std::uint32_t uid = 0;
            // A connection that is gone already has no account to keep.
            if (reply && !sd_bus_message_is_method_error(reply, nullptr) &&
                sd_bus_message_read(reply, "u", &uid) >= 0) {
                account = uid;
                known_[uniqueName] = uid;
            }
            auto waiting = std::move(asking_[uniqueName]);
            asking_.erase(uniqueName);
            for (auto& answer : waiting) answer(account);
        });
}

}  // namespace vespra
