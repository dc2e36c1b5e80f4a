// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "week_schedule.h"

namespace vespra {

// The local wall clock as the family's counts read it: which day it is
// (its number, its weekday and its ISO date) and the second of that day.
struct WallTime {
    std::int64_t day = 0;  // days since 1970-01-01
    int weekday = 0;       // 0 Monday ... 6 Sunday
    int second = 0;        // since the local midnight
    std::string date;      // "yyyy-mm-dd"
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime now() = 0;
};

// The wall time of a day number and a second of it.
WallTime wallTimeOf(std::int64_t day, int second);
// The day number of a "yyyy-mm-dd" text; empty when it names no day.
std::optional<std::int64_t> dayOfDate(const std::string& date);

// Not limited (a parent: never counted, never ended), or limited with its own count.
enum class AccountKind { Exempt, Limited };

std::string kindName(AccountKind kind);
std::optional<AccountKind> kindNamed(const std::string& name);

// One listed account: its settings and today's count, as the store keeps them.
struct AccountRecord {
    std::uint32_t account = 0;  // a uid on Linux, the account's RID on Windows
    std::string name;           // as it was when listed, for the parent's eyes
    AccountKind kind = AccountKind::Limited;
    WeekSchedule schedule;
    std::string date;   // the day of the last daily reset, "yyyy-mm-dd"
    int remaining = 0;  // seconds of today's allowance (and extra) not yet used
    int extra = 0;      // seconds given today beyond the allowance
    bool operator==(const AccountRecord&) const = default;
};

// The daily reset, by the machine's rule: a later day, or a stored day so far
// ahead that the clock must have been wrong then; a clock set back by a day
// gives nothing back. True when the record starts a new day now.
bool startDay(AccountRecord& record, const WallTime& now);

// What is left now: today's remaining time, cut to the end of the stretch
// of today's allowed hours it is in; nothing outside them.
int secondsLeft(const AccountRecord& record, const WallTime& now);

// Time given for today only: gone at the next daily reset.
void grantExtra(AccountRecord& record, int seconds);
// Today's time left set to seconds (0 to a whole day): more than now is extra
// time given; less takes the extra back first (never below none), then the
// day's own.
void setLeft(AccountRecord& record, int seconds);

// A new schedule (or kind) for a record whose account has used `usedToday`
// seconds today: today's count starts again from the new allowance, less
// what was used, with today's extra kept; saving the same settings again
// gives nothing back.
void applySchedule(AccountRecord& record, const WeekSchedule& schedule, const WallTime& now, int usedToday);

// "mm:ss" as the window's display shows a count, minutes of at least two digits.
std::string countText(int seconds);

}  // namespace vespra
