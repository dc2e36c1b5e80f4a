// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vespra {

// A length of time as a parent reads and types it, in the family dialog and
// vespractl alike: hours and minutes ("1:30"; "0:45:30" when it has
// seconds), never "90:00". The window's countdown and its settings keep
// their minutes and seconds.
std::string hoursMinutesText(int seconds);
// "1:30", "0:45", "24:00" or "1:30:15"; at most a whole day. None otherwise.
std::optional<int> parseHoursMinutes(std::string_view text);

// A text that is no length in hours and minutes but reads as one in minutes
// and seconds ("45:00", "90:00", what vespractl read before): that reading,
// for a refusal that names both.
std::optional<int> minutesSecondsReading(std::string_view text);
// The refusal of such a text, naming both readings (a message for
// translatedMessage); empty for any other text.
std::string bothReadingsRefusal(std::string_view text);
// The same for the first day of a week's lengths that reads so; empty when none does.
std::string weekBothReadingsRefusal(std::string_view week);

// A week's lengths: one for every day ("1:00"), or seven separated by
// commas, Monday first ("1:00,1:00,1:00,1:00,1:00,2:00,2:00").
std::optional<std::array<int, 7>> parseWeekHoursMinutes(std::string_view text);

}  // namespace vespra
