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

namespace {

// A counting display's minutes and seconds, a listed account's "120:00" included.
std::optional<MinutesSeconds> parseCountdown(std::string_view display) {
    if (auto time = parseTimeText(display)) return time;
    if (display.size() < 6 || display.size() > 7 || display[display.size() - 3] != ':') return std::nullopt;
    MinutesSeconds longer;
    for (std::size_t i = 0; i + 3 < display.size(); ++i) {
        if (!isDigit(display[i])) return std::nullopt;
        longer.minutes = longer.minutes * 10 + (display[i] - '0');
    }
    const auto seconds = parseTimeText("00" + std::string(display.substr(display.size() - 3)));
    if (!seconds) return std::nullopt;
    longer.seconds = seconds->seconds;
    return longer;
}

}  // namespace

std::optional<std::string> nextDisplay(std::string_view display) {
    const std::optional<MinutesSeconds> time = parseCountdown(display);
    if (!time || display == TimeUsedUp) return std::nullopt;
    const MinutesSeconds next = countedDown(*time);
    return formatCountdown(next.minutes, next.seconds);
}

std::optional<std::int64_t> ticksLeft(std::string_view display) {
    const std::optional<MinutesSeconds> time = parseCountdown(display);
    if (!time) return std::nullopt;
    // Down to "mm:00" one tick a second (an allowance's "10:99" too), then sixty a minute.
    return std::int64_t(time->seconds) + std::int64_t(time->minutes) * 60;
}

std::optional<std::string> displayAfter(std::string_view display, std::int64_t ticks) {
    const std::optional<MinutesSeconds> time = parseCountdown(display);
    if (!time) return std::nullopt;
    if (ticks <= 0) return std::string(display);
    if (ticks >= *ticksLeft(display)) return std::string(TimeUsedUp);
    if (ticks <= time->seconds) return formatCountdown(time->minutes, std::int32_t(time->seconds - ticks));
    // Past "mm:00": each further minute is sixty ticks, the first of them to ":59".
    const std::int64_t past = ticks - time->seconds;
    const std::int64_t minutes = (past + 59) / 60;
    return formatCountdown(std::int32_t(time->minutes - minutes), std::int32_t(minutes * 60 - past));
}

}  // namespace vespra
