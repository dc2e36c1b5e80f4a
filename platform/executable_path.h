// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace vespra {

// The full path of the running executable.
std::filesystem::path executablePath();

}  // namespace vespra
