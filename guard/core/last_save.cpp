// SPDX-License-Identifier: GPL-3.0-or-later
#include "last_save.h"

#include <algorithm>

namespace vespra {

std::optional<std::int64_t> latestSinceBoot(const std::vector<std::int64_t>& writtenMs,
                                            std::optional<std::int64_t> bootedMs) {
    if (writtenMs.empty() || !bootedMs) return std::nullopt;
    const std::int64_t last = *std::max_element(writtenMs.begin(), writtenMs.end());
    if (last < *bootedMs) return std::nullopt;
    return last;
}

}  // namespace vespra
