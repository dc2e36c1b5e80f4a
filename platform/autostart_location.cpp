// SPDX-License-Identifier: GPL-3.0-or-later
#include "autostart_location.h"

namespace vespra {

std::filesystem::path autostartFile(const std::string& xdgConfigDirs) {
    std::string first = xdgConfigDirs.substr(0, xdgConfigDirs.find(':'));
    // The base directory specification ignores relative entries.
    if (first.empty() || first.front() != '/') first = "/etc/xdg";
    return std::filesystem::path(first) / "autostart" / "vespra.desktop";
}

}  // namespace vespra
