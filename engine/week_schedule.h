// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vespra {

// The longest allowance a day can have, in seconds: the whole day.
inline constexpr int WholeDay = 24 * 3600;

// The hours of a day in which an account may be used: from its first second
// to the second before `to`, in seconds since the local midnight.
struct DayHours {
    int from = 0;
    int to = WholeDay;
    bool operator==(const DayHours&) const = default;
};

// An account's week, Monday first: each day's allowance in seconds and its allowed hours.
struct WeekSchedule {
    std::array<int, 7> allowance{};
    std::array<DayHours, 7> hours{};
    bool operator==(const WeekSchedule&) const = default;
};

// An allowance as a parent types it: minutes, a colon, two digits of seconds
// below 60 ("60:00", "120:00", "5:30"), at most the whole day.
std::optional<int> parseAllowance(std::string_view text);
// Minutes of at least two digits: "05:30", "120:00".
std::string formatAllowance(int seconds);

// A week's allowances: one for every day ("60:00"), or seven separated by
// commas, Monday first ("60:00,60:00,60:00,60:00,60:00,120:00,120:00").
std::optional<std::array<int, 7>> parseWeekAllowances(std::string_view text);
std::string formatWeekAllowances(const std::array<int, 7>& allowances);

// A second of the day as "HH:MM" ("24:00" for the day's end).
std::string clockText(int secondOfDay);

// Allowed hours as "HH:MM-HH:MM" (from before to, "24:00" for the day's
// end), one for every day or seven separated by commas, Monday first.
std::optional<std::array<DayHours, 7>> parseWeekHours(std::string_view text);
std::string formatWeekHours(const std::array<DayHours, 7>& hours);

}  // namespace vespra
