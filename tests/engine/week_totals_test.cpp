// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "week_totals.h"

namespace vespra::test {
namespace {

// Fourteen days of use ending on last, an hour more each day from the first's minute.
std::vector<std::pair<std::string, int>> fortnight(const std::vector<std::string>& dates) {
    std::vector<std::pair<std::string, int>> days;
    int seconds = 60;
    for (const std::string& date : dates) days.emplace_back(date, seconds += 3600);
    return days;
}

TEST(WeekTotals, ThisWeekFromMondayAndTheWholeWeekBefore) {
    const std::vector<std::string> dates{"2026-12-21", "2026-12-22", "2026-12-23", "2026-12-24", "2026-12-25",
                                         "2026-12-26", "2026-12-27", "2026-12-28", "2026-12-29", "2026-12-30",
                                         "2026-12-31", "2027-01-01", "2027-01-02", "2027-01-03"};
    const auto days = fortnight(dates);
    int firstWeek = 0, secondWeek = 0;
    for (std::size_t i = 0; i < 7; ++i) firstWeek += days[i].second, secondWeek += days[i + 7].second;
    // Today a Sunday: Monday the 28th to today, and the week of the 21st.
    EXPECT_EQ(weekTotals(days), (WeekTotals{secondWeek, firstWeek}));
    // Today a Monday (the year's turn between): today alone, and the whole week before it.
    auto monday = days;
    monday.erase(monday.begin());
    monday.emplace_back("2027-01-04", 600);
    EXPECT_EQ(weekTotals(monday), (WeekTotals{600, secondWeek}));
    // Fewer days than two weeks: what there is.
    const std::vector<std::pair<std::string, int>> three{{"2026-12-31", 10}, {"2027-01-01", 20}, {"2027-01-02", 30}};
    EXPECT_EQ(weekTotals(three), (WeekTotals{60, 0}));
    EXPECT_EQ(weekTotals({}), (WeekTotals{0, 0}));
    // A date that names no day counts nowhere; one that does not end the list cannot be today.
    EXPECT_EQ(weekTotals({{"2027-02-30", 5}, {"2027-01-02", 7}}), (WeekTotals{7, 0}));
    EXPECT_EQ(weekTotals({{"2027-01-02", 7}, {"no day", 5}}), (WeekTotals{0, 0}));
}

}  // namespace
}  // namespace vespra::test
