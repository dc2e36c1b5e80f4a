// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace vespra {

// The Exec value that runs exactly this file, quoted as the Desktop Entry
// Specification asks: one quoted argument with " ` $ \ escaped, % doubled,
// then the string-value escapes (\\ \n \t \r) of the key file format.
std::string desktopExecValue(const std::filesystem::path& executable);

// The whole autostart entry for the program.
std::string autostartEntry(const std::filesystem::path& executable);

}  // namespace vespra
