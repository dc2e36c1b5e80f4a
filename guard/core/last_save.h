// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vespra {

// When the guard's store was last written (its file or its journal), in
// milliseconds since the epoch, where that was in this boot; nothing after a
// reboot or where it cannot be told. Read before the store is opened: only
// the guard's account writes the guard's folder, so its times are the guard's
// own saves. Each platform's file times and boot time: guard/linux and
// guard/windows.
std::optional<std::int64_t> lastSaveThisBootMs(const std::filesystem::path& store);

// The latest of the store's files' write times (milliseconds since the
// epoch), where it is not before the boot.
std::optional<std::int64_t> latestSinceBoot(const std::vector<std::int64_t>& writtenMs,
                                            std::optional<std::int64_t> bootedMs);

}  // namespace vespra
