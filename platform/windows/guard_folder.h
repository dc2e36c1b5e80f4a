// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace vespra {

// %ProgramData%\Vespra: where the Windows guard keeps its store and settings.
std::filesystem::path guardFolder();

// Makes the folder when it is missing and gives it its own DACL, inherited by
// what is made in it and nothing from above: SYSTEM and Administrators alone,
// so that a standard account can neither read nor write the store.
// Throws VespraError naming the folder.
void protectGuardFolder(const std::filesystem::path& folder);

}  // namespace vespra
