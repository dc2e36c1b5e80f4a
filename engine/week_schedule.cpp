// SPDX-License-Identifier: GPL-3.0-or-later
#include "week_schedule.h"

#include <vector>

#include "time_text.h"

namespace vespra {
namespace {

std::string padded(int value) {
    std::string text = value < 10 ? "0" : "";
    text.append(std::to_string(value));  // not "0" + text: GCC 12's -Wrestrict false positive (bug 105651)
    return text;
}

template <class T, class Format>
std::string joined(const std::array<T, 7>& days, Format format) {
    std::string text;
    for (const T& day : days) {
        if (!text.empty()) text.push_back(',');
        text.append(format(day));
    }
    return text;
}

// "HH:MM", 00:00 to 24:00.
std::optional<int> parseClockTime(std::string_view text) {
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    const auto hours = parseDigits(text.substr(0, 2), 2, 2), minutes = parseDigits(text.substr(3), 2, 2);
    if (!hours || !minutes || *minutes > 59 || *hours > 24 || (*hours == 24 && *minutes != 0)) return std::nullopt;
    return *hours * 3600 + *minutes * 60;
}

std::optional<DayHours> parseDayHours(std::string_view text) {
    if (text.size() != 11 || text[5] != '-') return std::nullopt;
    const auto from = parseClockTime(text.substr(0, 5)), to = parseClockTime(text.substr(6));
    if (!from || !to || *from >= *to) return std::nullopt;
    return DayHours{*from, *to};
}

}  // namespace

std::optional<int> parseDigits(std::string_view text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string clockText(int seconds) { return padded(seconds / 3600) + ":" + padded(seconds % 3600 / 60); }

std::optional<int> parseAllowance(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto minutes = parseDigits(text.substr(0, colon), 1, 4), seconds = parseDigits(text.substr(colon + 1), 2, 2);
    if (!minutes || !seconds || *seconds > 59) return std::nullopt;
    const int total = *minutes * 60 + *seconds;
    if (total > WholeDay) return std::nullopt;
    return total;
}

std::string formatAllowance(int seconds) { return formatCountdown(seconds / 60, seconds % 60); }

std::optional<std::array<int, 7>> parseWeekAllowances(std::string_view text) {
    return parseWeek<int>(text, [](std::string_view part) { return parseAllowance(part); });
}

std::string formatWeekAllowances(const std::array<int, 7>& allowances) {
    return joined(allowances, [](int seconds) { return formatAllowance(seconds); });
}

std::optional<std::array<DayHours, 7>> parseWeekHours(std::string_view text) {
    return parseWeek<DayHours>(text, [](std::string_view part) { return parseDayHours(part); });
}

std::string formatWeekHours(const std::array<DayHours, 7>& hours) {
    return joined(hours, [](const DayHours& day) { return clockText(day.from) + "-" + clockText(day.to); });
}

}  // namespace vespra
