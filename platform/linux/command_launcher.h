// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "ports.h"

namespace vespra {

// Starts the configured shutdown command detached (its own session, not our
// child, never waited for) and without a shell.
class CommandLauncher final : public ShutdownLauncher {
public:
    explicit CommandLauncher(std::vector<std::string> command) : command_(std::move(command)) {}
    void launch() override;

private:
    std::vector<std::string> command_;
};

}  // namespace vespra
