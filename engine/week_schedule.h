// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vespra {

// The longest allowance a day can have, in seconds: the whole day.
inline constexpr int WholeDay = 24 * 3600;

// A stretch of a day: from its first second to the second before `to`, in
// seconds since the local midnight.
struct TimeRange {
    int from = 0;
    int to = WholeDay;
    bool operator==(const TimeRange&) const = default;
};

// The most stretches a day's allowed hours may have.
inline constexpr std::size_t MostRangesADay = 6;

// The hours of a day in which an account may be used: one stretch or a few
// ("07:00-08:00 15:00-20:30"), in order, none touching another (two that
// would are read as one).
struct DayHours {
    std::vector<TimeRange> ranges{TimeRange{}};
    bool operator==(const DayHours&) const = default;
    // The stretch that holds the second, if any.
    const TimeRange* holding(int secondOfDay) const;
};

// An account's week, Monday first: each day's allowance in seconds and its allowed hours.
struct WeekSchedule {
    std::array<int, 7> allowance{};
    std::array<DayHours, 7> hours{};
    bool operator==(const WeekSchedule&) const = default;
};

// A whole number of least to most decimal digits and nothing else (most at
// most 9, so that it never overflows).
std::optional<int> parseDigits(std::string_view text, std::size_t least, std::size_t most);

// An allowance as a parent types it: minutes, a colon, two digits of seconds
// below 60 ("60:00", "120:00", "5:30"), at most the whole day.
std::optional<int> parseAllowance(std::string_view text);
// Minutes of at least two digits: "05:30", "120:00".
std::string formatAllowance(int seconds);

// A week's allowances: one for every day ("60:00"), or seven separated by
// commas, Monday first ("60:00,60:00,60:00,60:00,60:00,120:00,120:00").
std::optional<std::array<int, 7>> parseWeekAllowances(std::string_view text);
std::string formatWeekAllowances(const std::array<int, 7>& allowances);

// A week of values, each read by `parse`: one for every day, or seven
// separated by commas, Monday first.
template <class T, class Parse>
std::optional<std::array<T, 7>> parseWeek(std::string_view text, Parse parse) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        if (parts.size() == 7) return std::nullopt;  // an eighth part: no need to split the rest
        start = comma + 1;
    }
    if (parts.size() != 1 && parts.size() != 7) return std::nullopt;
    std::array<T, 7> days{};
    for (std::size_t day = 0; day < 7; ++day) {
        const auto value = parse(parts[parts.size() == 1 ? 0 : day]);
        if (!value) return std::nullopt;
        days[day] = *value;
    }
    return days;
}

// A second of the day as "HH:MM" ("24:00" for the day's end).
std::string clockText(int secondOfDay);

// A day's allowed hours: its stretches "HH:MM-HH:MM" (from before to,
// "24:00" for the day's end) separated by spaces, in any order; none may
// overlap another, and ones that touch are joined.
std::optional<DayHours> parseDayHours(std::string_view text);
// In order, separated by a space: "07:00-08:00 15:00-20:30".
std::string formatDayHours(const DayHours& day);

// Why a day's allowed hours do not read, for the parent (a message for
// translatedMessage); empty when they do.
std::string dayHoursFault(std::string_view text);

// Allowed hours for the week: one day's for every day or seven separated by
// commas, Monday first.
std::optional<std::array<DayHours, 7>> parseWeekHours(std::string_view text);
std::string formatWeekHours(const std::array<DayHours, 7>& hours);
// Each day's first stretch only, as versions before several stretches a day
// read the week (never more than the parent allowed).
std::string formatWeekFirstRanges(const std::array<DayHours, 7>& hours);

}  // namespace vespra
