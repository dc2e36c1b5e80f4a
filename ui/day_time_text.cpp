// SPDX-License-Identifier: GPL-3.0-or-later
#include "day_time_text.h"

#include "duration_text.h"

namespace vespra {

QString durationText(int seconds) { return QString::fromStdString(hoursMinutesText(seconds)); }

std::optional<int> parseDuration(const QString& text) { return parseHoursMinutes(text.trimmed().toStdString()); }

}  // namespace vespra
