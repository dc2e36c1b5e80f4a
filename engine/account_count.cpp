// SPDX-License-Identifier: GPL-3.0-or-later
#include "account_count.h"

#include <algorithm>

#include "time_text.h"

namespace vespra {
namespace {

std::string padded(int value, int width) {
    const std::string digits = std::to_string(value);
    std::string text(digits.size() < std::size_t(width) ? width - digits.size() : 0, '0');
    text.append(digits);
    return text;
}

}  // namespace

// Howard Hinnant's civil calendar algorithms (proleptic Gregorian).
WallTime wallTimeOf(std::int64_t day, int second) {
    const std::int64_t z = day + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t y = yoe + era * 400 + (m <= 2);
    // 1970-01-01 was a Thursday.
    const int weekday = int(((day % 7) + 7 + 3) % 7);
    return WallTime{day, weekday, second, padded(int(y), 4) + "-" + padded(m, 2) + "-" + padded(d, 2)};
}

std::optional<std::int64_t> dayOfDate(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (date[i] < '0' || date[i] > '9') return std::nullopt;
    const int y0 = std::stoi(date.substr(0, 4)), m = std::stoi(date.substr(5, 2)), d = std::stoi(date.substr(8, 2));
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const std::int64_t y = y0 - (m <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t day = era * 146097 + doe - 719468;
    // 2023-02-31 and the like name no day.
    if (wallTimeOf(day, 0).date != date) return std::nullopt;
    return day;
}

std::string kindName(AccountKind kind) { return kind == AccountKind::Exempt ? "exempt" : "limited"; }

std::optional<AccountKind> kindNamed(const std::string& name) {
    if (name == "exempt") return AccountKind::Exempt;
    if (name == "limited") return AccountKind::Limited;
    return std::nullopt;
}

bool startDay(AccountRecord& record, const WallTime& now) {
    const auto then = dayOfDate(record.date);
    // A date that names no day is an old one.
    if (then && (now.day == *then || now.day == *then - 1)) return false;
    record.date = now.date;
    record.remaining = record.schedule.allowance[std::size_t(now.weekday)];
    record.extra = 0;
    return true;
}

int secondsLeft(const AccountRecord& record, const WallTime& now) {
    const TimeRange* stretch = record.schedule.hours[std::size_t(now.weekday)].holding(now.second);
    if (!stretch) return 0;
    return std::clamp(record.remaining, 0, stretch->to - now.second);
}

void grantExtra(AccountRecord& record, int seconds) {
    const int given = std::clamp(seconds, 0, WholeDay - std::clamp(record.remaining, 0, WholeDay));
    record.remaining += given;
    record.extra += given;
}

void setLeft(AccountRecord& record, int seconds) {
    const int wanted = std::clamp(seconds, 0, WholeDay);
    const int change = wanted - std::clamp(record.remaining, 0, WholeDay);
    record.remaining = wanted;
    record.extra = std::max(0, record.extra + change);
}

void applySchedule(AccountRecord& record, const WeekSchedule& schedule, const WallTime& now, int usedToday) {
    record.schedule = schedule;
    startDay(record, now);
    const int allowance = schedule.allowance[std::size_t(now.weekday)];
    record.remaining = std::clamp(allowance + record.extra - usedToday, 0, WholeDay);
}

std::string countText(int seconds) {
    seconds = std::max(seconds, 0);
    return formatCountdown(seconds / 60, seconds % 60);
}

}  // namespace vespra
