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

}  // namespace vespra
