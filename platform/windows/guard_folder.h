// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "folder_rights.h"

namespace vespra {

// %ProgramData%\Vespra: where the Windows guard keeps its store and settings.
std::filesystem::path guardFolder();

// What taking the guard's folder found.
struct GuardFolderTaken {
    // Made now, with its rights from the start.
    bool made = false;
    // It was there, and another account could change it (it made it first):
    // moved aside whole, to this name beside it, never read; a new one made.
    std::filesystem::path movedAside;
    // Files in it that were not SYSTEM's or Administrators' (or were links):
    // renamed to NAME.refused-N, never read.
    std::vector<std::filesystem::path> setAside;
};

// Makes the guard's folder its own: made with its security descriptor
// (owner Administrators; SYSTEM and Administrators alone, inherited by what
// is made in it, nothing from above) when missing; when there, opened without
// following a link, refused when it is one (a junction a child made in its
// place), moved aside whole when another account may change it (with what
// it holds, and every handle opened in it before), its rights set again
// otherwise, and any file in it that a standard account may have made set
// aside. A folder that cannot be moved or listed is refused, never taken
// for empty. %ProgramData% lets every user make folders, and a folder's
// maker owns it.
// Throws VespraError naming the folder. readRights tells who else may write
// a file or folder (a test's stand-in: wine keeps no rights it is given).
GuardFolderTaken protectGuardFolder(const std::filesystem::path& folder, RightsReader readRights = untrustedWritersOf);

// Makes Administrators the owner of a file this program wrote in the
// guard's folder (an administrator's token may own what it makes itself).
void ownByAdministrators(const std::filesystem::path& file);

// A random key for a new store: 32 hexadecimal digits from the system's generator.
std::string randomDbPassword();

}  // namespace vespra
