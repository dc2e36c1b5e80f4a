// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform_services.h"

#include <sys/prctl.h>

#include <cstdlib>

#include "autostart_location.h"
#include "command_launcher.h"
#include "xdg_autostart.h"

namespace vespra {

std::unique_ptr<Autostart> makeAutostart() {
    const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
    return std::make_unique<XdgAutostart>(autostartFile(configDirs ? configDirs : ""));
}

std::unique_ptr<ShutdownLauncher> makeShutdownLauncher(std::vector<std::string> command) {
    return std::make_unique<CommandLauncher>(std::move(command));
}

void keepFromOtherProcesses() {
    // Not dumpable: ptrace and /proc/PID/mem are refused to every process of
    // the same account that lacks CAP_SYS_PTRACE.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace vespra
