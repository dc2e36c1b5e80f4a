// SPDX-License-Identifier: GPL-3.0-or-later
#include "week_schedule.h"

#include <algorithm>
#include <vector>

#include "message_text.h"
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

std::optional<TimeRange> parseRange(std::string_view text) {
    if (text.size() != 11 || text[5] != '-') return std::nullopt;
    const auto from = parseClockTime(text.substr(0, 5)), to = parseClockTime(text.substr(6));
    if (!from || !to) return std::nullopt;
    return TimeRange{*from, *to};
}

std::string rangeText(const TimeRange& range) { return clockText(range.from) + "-" + clockText(range.to); }

// The day's stretches read, or the first fault found in them.
struct ReadDay {
    std::optional<DayHours> day;
    std::string fault;
};

ReadDay readDay(std::string_view text) {
    std::vector<std::pair<TimeRange, std::string_view>> read;
    for (std::size_t start = 0; start < text.size();) {
        if (text[start] == ' ') {
            ++start;
            continue;
        }
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        start = end;
        const auto range = parseRange(part);
        if (!range)
            return {std::nullopt,
                    formatMessage(VESPRA_TEXT("“%1”不是“时:分-时:分”的时段（例如 07:00-20:30）。"), {part})};
        if (range->to <= range->from)
            return {std::nullopt, formatMessage(VESPRA_TEXT("时段 %1 结束得不比开始晚：结束要晚于开始。"), {part})};
        read.emplace_back(*range, part);
    }
    if (read.empty()) return {std::nullopt, VESPRA_TEXT("没有填允许的时段（例如 07:00-20:30）。")};
    std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first.from < b.first.from; });
    DayHours day;
    day.ranges.clear();
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (i > 0 && read[i].first.from < read[i - 1].first.to)
            return {std::nullopt,
                    formatMessage(VESPRA_TEXT("时段 %1 和 %2 重叠了。"), {read[i - 1].second, read[i].second})};
        // One that begins where the last ends goes on from it.
        if (!day.ranges.empty() && day.ranges.back().to == read[i].first.from)
            day.ranges.back().to = read[i].first.to;
        else
            day.ranges.push_back(read[i].first);
    }
    // Counted once joined: stretches that touch are one.
    if (day.ranges.size() > MostRangesADay)
        return {std::nullopt, formatMessage(VESPRA_TEXT("一天最多 %1 个时段。"), {std::to_string(MostRangesADay)})};
    return {std::move(day), std::string()};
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

const TimeRange* DayHours::holding(int secondOfDay) const {
    for (const TimeRange& range : ranges)
        if (secondOfDay >= range.from && secondOfDay < range.to) return &range;
    return nullptr;
}

std::optional<DayHours> parseDayHours(std::string_view text) { return readDay(text).day; }

std::string dayHoursFault(std::string_view text) { return readDay(text).fault; }

std::string formatDayHours(const DayHours& day) {
    std::string text;
    for (const TimeRange& range : day.ranges) {
        if (!text.empty()) text.push_back(' ');
        text.append(rangeText(range));
    }
    return text;
}

std::optional<std::array<DayHours, 7>> parseWeekHours(std::string_view text) {
    return parseWeek<DayHours>(text, [](std::string_view part) { return parseDayHours(part); });
}

std::string formatWeekHours(const std::array<DayHours, 7>& hours) { return joined(hours, formatDayHours); }

std::string formatWeekFirstRanges(const std::array<DayHours, 7>& hours) {
    return joined(hours, [](const DayHours& day) { return day.ranges.empty() ? "" : rangeText(day.ranges.front()); });
}

}  // namespace vespra
