// SPDX-License-Identifier: GPL-3.0-or-later
#include "day_time_text.h"

#include <QStringList>

#include <algorithm>

#include "duration_text.h"
#include "week_schedule.h"

namespace vespra {
namespace {

// Whole numbers of one or two digits, each below its limit.
std::optional<std::array<int, 3>> parts(const QString& text, int count) {
    const QStringList fields = text.trimmed().split(QLatin1Char(':'));
    if (fields.size() != count) return std::nullopt;
    std::array<int, 3> numbers{};
    for (int i = 0; i < count; ++i) {
        const QString& field = fields[i];
        if (field.isEmpty() || field.size() > 2 || (i > 0 && field.size() != 2)) return std::nullopt;
        if (!std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        bool ok = false;
        numbers[std::size_t(i)] = field.toInt(&ok);
        if (!ok || (i > 0 && numbers[std::size_t(i)] > 59)) return std::nullopt;
    }
    return numbers;
}

}  // namespace

QString durationText(int seconds) { return QString::fromStdString(hoursMinutesText(seconds)); }

std::optional<int> parseDuration(const QString& text) { return parseHoursMinutes(text.trimmed().toStdString()); }

std::optional<int> parseClock(const QString& text) {
    const auto found = parts(text, 2);
    if (!found || (*found)[0] > 24) return std::nullopt;
    const int seconds = (*found)[0] * 3600 + (*found)[1] * 60;
    if (seconds > WholeDay) return std::nullopt;
    return seconds;
}

}  // namespace vespra
