// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace vespra {

// Makes a new store at file, keyed with key: its one settings row with the
// allowance (mm:ss) as today's time too and the password's hash, in the
// journal mode the program keeps it in, so that its first start need not
// switch. Throws VespraError naming the file.
void makeNewStore(const std::filesystem::path& file, const std::string& key, const std::string& allowance,
                  const std::string& passwordHash);

}  // namespace vespra
