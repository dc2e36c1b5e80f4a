// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ports.h"

// The platform's own halves of the engine's ports.
namespace vespra {

// The machine-wide entry that starts the program at every log-on.
std::unique_ptr<Autostart> makeAutostart();

// Starts the configured shutdown command (program, then arguments).
std::unique_ptr<ShutdownLauncher> makeShutdownLauncher(std::vector<std::string> command);

// Keeps other processes of the same account from tracing this one or
// reading its memory (on Linux: not dumpable). Where the platform has no
// such switch, nothing.
void keepFromOtherProcesses();

}  // namespace vespra
