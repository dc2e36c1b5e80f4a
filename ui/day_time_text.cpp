// SPDX-License-Identifier: GPL-3.0-or-later
#include "day_time_text.h"

#include <algorithm>

#include "duration_text.h"

namespace vespra {

QString durationText(int seconds) { return QString::fromStdString(hoursMinutesText(seconds)); }

std::optional<int> parseDuration(const QString& text) { return parseHoursMinutes(text.trimmed().toStdString()); }

std::optional<int> parseClock(const QString& text) {
    // A time of the day is hours and minutes alone: no seconds.
    const std::string typed = text.trimmed().toStdString();
    if (std::count(typed.begin(), typed.end(), ':') != 1) return std::nullopt;
    return parseHoursMinutes(typed);
}

}  // namespace vespra
