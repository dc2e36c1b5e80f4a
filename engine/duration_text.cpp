// SPDX-License-Identifier: GPL-3.0-or-later
#include "duration_text.h"

#include <algorithm>

#include "message_text.h"
#include "week_schedule.h"

namespace vespra {
namespace {

std::string twoDigits(int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }

// A field of one or two digits (the first), or exactly two (the others), each below 60 but the first.
std::optional<int> field(std::string_view text, bool first) {
    const auto value = parseDigits(text, first ? 1 : 2, 2);
    if (!value || (!first && *value > 59)) return std::nullopt;
    return value;
}

}  // namespace

std::string hoursMinutesText(int seconds) {
    seconds = std::max(seconds, 0);
    std::string text = std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60);
    return seconds % 60 ? text + ":" + twoDigits(seconds % 60) : text;
}

std::optional<int> parseHoursMinutes(std::string_view text) {
    int fields[3] = {0, 0, 0};
    int count = 0;
    for (std::size_t at = 0;; ++count) {
        const std::size_t colon = std::min(text.find(':', at), text.size());
        if (count == 3) return std::nullopt;
        const auto value = field(text.substr(at, colon - at), count == 0);
        if (!value) return std::nullopt;
        fields[count] = *value;
        if (colon == text.size()) break;
        at = colon + 1;
    }
    if (count < 1) return std::nullopt;  // a bare number has no unit
    const int seconds = fields[0] * 3600 + fields[1] * 60 + fields[2];
    if (seconds > WholeDay) return std::nullopt;
    return seconds;
}

std::optional<int> minutesSecondsReading(std::string_view text) {
    if (parseHoursMinutes(text)) return std::nullopt;
    return parseAllowance(text);
}

std::optional<std::array<int, 7>> parseWeekHoursMinutes(std::string_view text) {
    return parseWeek<int>(text, [](std::string_view day) { return parseHoursMinutes(day); });
}

std::string bothReadingsRefusal(std::string_view text) {
    const auto old = minutesSecondsReading(text);
    if (!old) return {};
    return formatMessage(VESPRA_TEXT("“%1”不是“时:分”的时间（时、分、秒要以冒号分开，最多 24:00）；"
                                     "若指 %2 分 %3 秒，请写 %4。"),
                         {text, std::to_string(*old / 60), std::to_string(*old % 60), hoursMinutesText(*old)});
}

std::string weekBothReadingsRefusal(std::string_view week) {
    std::string refusal;
    parseWeek<int>(week, [&refusal](std::string_view day) {
        if (refusal.empty()) refusal = bothReadingsRefusal(day);
        return parseHoursMinutes(day);
    });
    return refusal;
}

}  // namespace vespra
