// SPDX-License-Identifier: GPL-3.0-or-later
#include "time_text.h"

namespace vespra {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string twoDigits(std::int32_t value) {
    std::string text = std::to_string(value);
    return value < 10 ? "0" + text : text;
}

}  // namespace

bool isTimeText(std::string_view text) {
    return text.size() == 5 && isDigit(text[0]) && isDigit(text[1]) && text[2] == ':' && isDigit(text[3]) &&
           isDigit(text[4]);
}

std::optional<MinutesSeconds> parseTimeText(std::string_view text) {
    if (!isTimeText(text)) return std::nullopt;
    return MinutesSeconds{(text[0] - '0') * 10 + (text[1] - '0'), (text[3] - '0') * 10 + (text[4] - '0')};
}

std::string formatCountdown(std::int32_t minutes, std::int32_t seconds) {
    return twoDigits(minutes) + ":" + twoDigits(seconds);
}

MinutesSeconds countedDown(MinutesSeconds time) {
    if (--time.seconds == -1) {
        time.seconds = 59;
        if (--time.minutes == -1) time.minutes = 59;
    }
    return time;
}

std::optional<std::string> nextDisplay(std::string_view display) {
    // A listed account's count may show more than 99 minutes ("120:00").
    std::optional<MinutesSeconds> time = parseTimeText(display);
    if (!time && display.size() >= 6 && display.size() <= 7 && display[display.size() - 3] == ':') {
        MinutesSeconds longer;
        for (std::size_t i = 0; i + 3 < display.size(); ++i) {
            if (!isDigit(display[i])) return std::nullopt;
            longer.minutes = longer.minutes * 10 + (display[i] - '0');
        }
        const auto seconds = parseTimeText("00" + std::string(display.substr(display.size() - 3)));
        if (!seconds) return std::nullopt;
        longer.seconds = seconds->seconds;
        time = longer;
    }
    if (!time || display == TimeUsedUp) return std::nullopt;
    const MinutesSeconds next = countedDown(*time);
    return formatCountdown(next.minutes, next.seconds);
}

}  // namespace vespra
