// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace vespra {

// Makes %ProgramData%\Vespra the guard's (see protectGuardFolder), says on
// standard output what it set aside, and makes vespra.ini there when it is
// missing: Administrators' own, with a random DbPassword when there is no
// store to open yet, and TimeZone, the zone the guard's day follows from now
// on: chosenZone (the installer's page), or the system's where none is
// chosen. One that is there gets chosenZone when one is given, and is kept
// as it is otherwise: an upgrade never takes the system's zone. A zone this
// machine does not know throws VespraError before anything is changed.
// Returns the settings file's path.
std::filesystem::path prepareWindowsGuardFiles(const std::filesystem::path& folder, const std::string& chosenZone);

}  // namespace vespra
