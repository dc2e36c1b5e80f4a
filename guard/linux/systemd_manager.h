// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>

#include "sd_bus_loop.h"

namespace vespra {

// systemd itself (PID 1), on its own socket for root, not on the bus: what
// the guard asks of it reaches it even when logind does not answer (a
// caller can keep logind's answers unread until the bus reads nothing more
// from logind). Connected when first asked, and again after a loss.
class SystemdManager final : public QObject {
    Q_OBJECT

public:
    explicit SystemdManager(std::string address = Private, QObject* parent = nullptr);

    // The machine goes off, as `systemctl poweroff` does when logind is not there.
    void powerOff(std::function<void(std::optional<std::string> refusal)> done);
    // Everything of a session's scope (session-ID.scope) killed, and an account's
    // own user manager (user@UID.service) stopped.
    void killSession(const QString& id);
    void stopUserManager(std::uint32_t account);

    static constexpr const char* Private = "unix:path=/run/systemd/private";

private:
    void call(const char* member, const SdBusLoop::Append& append, SdBusLoop::Answer answer);

    std::string address_;
    std::unique_ptr<SdBusLoop> manager_;
};

}  // namespace vespra
