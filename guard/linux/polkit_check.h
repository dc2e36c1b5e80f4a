// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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

private:
    SdBusLoop& bus_;
};

}  // namespace vespra
