// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace vespra {

// The machine-wide autostart file: autostart/vespra.desktop in the first
// entry of XDG_CONFIG_DIRS (value as given, or empty for /etc/xdg).
std::filesystem::path autostartFile(const std::string& xdgConfigDirs);

}  // namespace vespra
