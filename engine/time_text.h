// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vespra {

// A "mm:ss" text: two decimal digits of minutes, a colon, two decimal digits
// of seconds, each field 00 to 99 (an allowance may hold seconds above 59).
struct MinutesSeconds {
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
};

inline constexpr std::string_view TimeUsedUp = "00:00";
inline constexpr std::string_view OneMinuteLeft = "01:00";

bool isTimeText(std::string_view text);

// Empty when the text is not a time text.
std::optional<MinutesSeconds> parseTimeText(std::string_view text);

// The countdown's own formatting: each counter in decimal, with a "0" put in
// front of a value below 10.
std::string formatCountdown(std::int32_t minutes, std::int32_t seconds);

// One second counted down: the seconds go one lower, and past 00 they wrap to
// 59 and the minutes go one lower (past 00 to 59 as well).
MinutesSeconds countedDown(MinutesSeconds time);

// What a counting display shows one tick later; empty for "00:00" (the tick
// that shuts down) and for a text that is not a time. A listed account's
// count may have three or four digits of minutes ("120:00").
std::optional<std::string> nextDisplay(std::string_view display);

// How many ticks a counting display has before "00:00"; empty for a text
// that is not a time.
std::optional<std::int64_t> ticksLeft(std::string_view display);

// What a counting display shows after this many ticks (seconds it was not
// looked at): "00:00" once they are all counted; empty for a text that is
// not a time.
std::optional<std::string> displayAfter(std::string_view display, std::int64_t ticks);

}  // namespace vespra
