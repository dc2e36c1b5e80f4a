// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "sd_bus_loop.h"

namespace vespra {

inline constexpr const char* ManageAction = "org.vespra.Guard.manage";

// Asks polkit whether a caller on the bus may manage the guard (the
// parent's way past the check budget), without waiting: polkit shows the
// desktop's own authentication dialog to the person at that caller's session.
class PolkitCheck final {
public:
    explicit PolkitCheck(SdBusLoop& bus) : bus_(bus) {}

    // Calls answer with true when polkit authorises the caller, false when it
    // does not or cannot be asked.
    void authorise(const QString& uniqueName, std::function<void(bool)> answer);
    // The same for a process that connected to the guard's socket, as the
    // kernel named it (its id and account): polkit reads the process's start
    // itself, and refuses a process that is no longer that account's.
    void authoriseProcess(std::uint32_t process, std::uint32_t account, std::function<void(bool)> answer);

private:
    using Subject = std::function<int(sd_bus_message*)>;
    void check(Subject subject, std::function<void(bool)> answer);

    SdBusLoop& bus_;
};

}  // namespace vespra
