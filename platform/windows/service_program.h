// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vespra {

// The program of a service's command line (its ImagePath, which only an
// administrator can set): the quoted path, or an unquoted one up to its
// ".exe". Empty for a line that names no absolute program.
std::optional<std::filesystem::path> programOfServiceLine(const std::wstring& line);

// The folder the installed service's program is in (vespra-guard's: the
// install folder, with Program Files' rights), as the service manager has
// it; empty when the service is not installed or cannot be asked. What runs
// elevated is started from there, never from where the asking program
// happens to be (a copy of the child's, with a DLL of the child's beside it).
std::optional<std::filesystem::path> serviceProgramFolder(const wchar_t* service);

}  // namespace vespra
