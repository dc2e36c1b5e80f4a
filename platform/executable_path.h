#pragma once

#include <filesystem>

namespace vespra {

// The full path of the running executable.
std::filesystem::path executablePath();

}  // namespace vespra
