// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "ports.h"

namespace vespra {

// The end of the machine's row's count ("00:00" on table 设置): the
// power-off, unless the family's accounts decide what ends (someone else
// still has time, or is a parent).
class MachineEnd final : public ShutdownLauncher {
public:
    explicit MachineEnd(ShutdownLauncher& powerOff) : powerOff_(powerOff) {}
    void launch() override {
        if (!decidedElsewhere || !decidedElsewhere()) powerOff_.launch();
    }
    std::function<bool()> decidedElsewhere;

private:
    ShutdownLauncher& powerOff_;
};

}  // namespace vespra
