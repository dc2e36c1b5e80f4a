// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace vespra {

// Makes %ProgramData%\Vespra the guard's (see protectGuardFolder), says on
// standard output what it set aside, and makes vespra.ini there when it is
// missing: Administrators' own, with a random DbPassword when there is no
// store to open yet, and TimeZone, the zone the guard's day follows from now
// on. One that lacks TimeZone (an earlier install's) gets the system's zone
// now. Returns the settings file's path.
std::filesystem::path prepareWindowsGuardFiles(const std::filesystem::path& folder);

}  // namespace vespra
