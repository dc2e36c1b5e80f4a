// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vespra {

// An account's use this week (Monday to its last day) and in the whole
// week before, in seconds.
struct WeekTotals {
    int thisWeek = 0;
    int lastWeek = 0;
    bool operator==(const WeekTotals&) const = default;
};

// From days of use ("yyyy-mm-dd" and seconds), the last of them today; a day
// of neither week, or a date that names no day, counts in neither.
WeekTotals weekTotals(const std::vector<std::pair<std::string, int>>& days);

}  // namespace vespra
