// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemd_manager.h"

#include <QString>

#include <csignal>
#include <cstdint>

#include "log.h"
#include "session_facts.h"

namespace vespra {
namespace {

std::optional<std::string> refusalOf(sd_bus_message* reply) {
    if (!reply) return std::string("systemd could not be reached");
    if (const sd_bus_error* error = sd_bus_message_get_error(reply))
        return std::string(error->message ? error->message : error->name);
    return std::nullopt;
}

}  // namespace

SystemdManager::SystemdManager(std::string address, QObject* parent) : QObject(parent), address_(std::move(address)) {}

void SystemdManager::call(const char* member, const SdBusLoop::Append& append, SdBusLoop::Answer answer) {
    if (!manager_) {
        std::string error;
        manager_ = SdBusLoop::connect(address_, error, SdBusLoop::Kind::Peer);
        if (!manager_) {
            qCWarning(logPower).noquote() << "cannot reach systemd:" << QString::fromStdString(error);
            if (answer) answer(nullptr);
            return;
        }
        // Dropped after the loss is told, not while its own code runs.
        manager_->onLost = [this] {
            QMetaObject::invokeMethod(
                this, [this] { manager_.reset(); }, Qt::QueuedConnection);
        };
    }
    manager_->call("org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager", member,
                   append, std::move(answer));
}

void SystemdManager::powerOff(std::function<void(std::optional<std::string>)> done) {
    call(
        "StartUnit",
        [](sd_bus_message* m) { return sd_bus_message_append(m, "ss", "poweroff.target", "replace-irreversibly"); },
        [done = std::move(done)](sd_bus_message* reply) { done(refusalOf(reply)); });
}

void SystemdManager::killSession(const QString& id) {
    if (!isSessionName(id)) return;
    const QByteArray unit = QStringLiteral("session-%1.scope").arg(id).toUtf8();
    call("KillUnit",
         [unit](sd_bus_message* m) {
             return sd_bus_message_append(m, "ssi", unit.constData(), "all", std::int32_t(SIGKILL));
         },
         {});
}

void SystemdManager::stopUserManager(std::uint32_t account) {
    if (account == 0) return;
    const QByteArray unit = QStringLiteral("user@%1.service").arg(account).toUtf8();
    call("StopUnit", [unit](sd_bus_message* m) { return sd_bus_message_append(m, "ss", unit.constData(), "replace"); },
         {});
}

}  // namespace vespra
