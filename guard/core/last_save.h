// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vespra {

// When the guard's store was last written (its file or its journal), in
// milliseconds since the epoch, where that was in this boot; nothing after a
// reboot or where it cannot be told. Read before the store is opened: only
// root writes the guard's folder, so its times are the guard's own saves.
std::optional<std::int64_t> lastSaveThisBootMs(const std::filesystem::path& store);

}  // namespace vespra
