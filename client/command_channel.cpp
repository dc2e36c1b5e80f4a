// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <filesystem>

#include "bus_channel.h"
#include "guard_channel.h"
#include "socket_channel.h"

namespace vespra {

std::unique_ptr<GuardChannel> commandChannel(const std::string& busAddress, const std::string& socketPath,
                                             bool givesPassword) {
    if (!socketPath.empty()) return std::make_unique<SocketChannel>(socketPath);
    if (!busAddress.empty())
        return std::make_unique<BusChannel>(
            QDBusConnection::connectToBus(QString::fromStdString(busAddress), QStringLiteral("vespractl")));
    std::error_code ignored;
    if ((::geteuid() == 0 || givesPassword) && std::filesystem::is_socket(VESPRA_GUARD_SOCKET, ignored))
        return std::make_unique<SocketChannel>(VESPRA_GUARD_SOCKET);
    return std::make_unique<BusChannel>(QDBusConnection::systemBus());
}

}  // namespace vespra
