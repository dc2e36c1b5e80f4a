// SPDX-License-Identifier: GPL-3.0-or-later
#include "week_totals.h"

#include "account_count.h"

namespace vespra {

WeekTotals weekTotals(const std::vector<std::pair<std::string, int>>& days) {
    WeekTotals totals;
    if (days.empty()) return totals;
    const auto today = dayOfDate(days.back().first);
    if (!today) return totals;
    const std::int64_t monday = *today - wallTimeOf(*today, 0).weekday;
    for (const auto& [date, seconds] : days) {
        const auto day = dayOfDate(date);
        if (!day || *day > *today) continue;
        if (*day >= monday)
            totals.thisWeek += seconds;
        else if (*day >= monday - 7)
            totals.lastWeek += seconds;
    }
    return totals;
}

}  // namespace vespra
