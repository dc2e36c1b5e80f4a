// SPDX-License-Identifier: GPL-3.0-or-later
// A limited account's count on the wall clock: weekday allowances, allowed
// hours, extra time, the daily reset across zone changes and a clock set back.
#include <gtest/gtest.h>

#include "account_count.h"

namespace vespra {
namespace {

// 2026-12-14 was a Monday.
const std::int64_t Monday = *dayOfDate("2026-12-14");

WallTime at(std::int64_t day, int hours, int minutes = 0) { return wallTimeOf(day, hours * 3600 + minutes * 60); }

AccountRecord schoolChild() {
    AccountRecord child;
    child.account = 1001;
    child.name = "anna";
    child.schedule.allowance = *parseWeekAllowances("60:00,60:00,60:00,60:00,60:00,120:00,120:00");
    child.schedule.hours = *parseWeekHours("07:00-20:30");
    return child;
}

TEST(WallTime, DatesAndWeekdaysMatchTheCalendar) {
    const struct {
        const char* date;
        int weekday;
    } cases[] = {{"1970-01-01", 3}, {"2000-02-29", 1}, {"2026-12-14", 0}, {"2026-12-20", 6}, {"2027-01-01", 4}};
    for (const auto& c : cases) {
        const auto day = dayOfDate(c.date);
        ASSERT_TRUE(day) << c.date;
        EXPECT_EQ(wallTimeOf(*day, 0).date, c.date);
        EXPECT_EQ(wallTimeOf(*day, 0).weekday, c.weekday) << c.date;
    }
    for (const char* bad : {"", "2026-02-30", "2026-13-01", "26-12-14", "2026/12/14", "2026-12-1x"})
        EXPECT_FALSE(dayOfDate(bad)) << bad;
}

TEST(WeekSchedule, TextsAreReadAndWrittenAlike) {
    EXPECT_EQ(formatWeekAllowances(*parseWeekAllowances("60:00")), "60:00,60:00,60:00,60:00,60:00,60:00,60:00");
    EXPECT_EQ(*parseAllowance("120:00"), 7200);
    EXPECT_EQ(*parseAllowance("0:30"), 30);
    EXPECT_EQ(*parseAllowance("1440:00"), 24 * 3600);
    EXPECT_EQ(formatAllowance(7230), "120:30");
    EXPECT_EQ(formatWeekHours(*parseWeekHours("07:00-20:30,00:00-24:00,07:00-20:30,07:00-20:30,07:00-20:30,"
                                              "09:00-22:00,09:00-22:00")),
              "07:00-20:30,00:00-24:00,07:00-20:30,07:00-20:30,07:00-20:30,09:00-22:00,09:00-22:00");
    for (const char* bad : {"", "60", "60:60", "1440:01", "-1:00", "60:00,60:00",
                            "60:00,,60:00,60:00,60:00,60:00,60:00", "6O:00", " 60:00"})
        EXPECT_FALSE(parseWeekAllowances(bad)) << bad;
    for (const char* bad : {"", "20:30-07:00", "07:00-07:00", "07:00-24:01", "7:00-20:30", "07:00–20:30", "07:00-20:60",
                            "07:00-20:30,07:00-20:30"})
        EXPECT_FALSE(parseWeekHours(bad)) << bad;
}

TEST(WeekSchedule, ADayMayHaveSeveralStretchesInOrderNoneOverlapping) {
    const struct {
        const char* typed;
        const char* read;  // as kept and shown; empty when refused
        const char* fault;
    } cases[] = {
        {"07:00-20:30", "07:00-20:30", ""},
        {"07:00-08:00 15:00-20:30", "07:00-08:00 15:00-20:30", ""},
        {"15:00-20:30   07:00-08:00 ", "07:00-08:00 15:00-20:30", ""},  // put in order
        {"07:00-08:00 08:00-09:00", "07:00-09:00", ""},                 // touching: one stretch
        {"00:00-01:00 02:00-03:00 04:00-05:00 06:00-07:00 08:00-09:00 10:00-24:00",
         "00:00-01:00 02:00-03:00 04:00-05:00 06:00-07:00 08:00-09:00 10:00-24:00", ""},
        {"00:00-01:00 02:00-03:00 04:00-05:00 06:00-07:00 08:00-09:00 10:00-11:00 12:00-13:00", "",
         "一天最多 6 个时段。"},
        {"00:00-01:00 01:00-02:00 02:00-03:00 03:00-04:00 04:00-05:00 05:00-06:00 06:00-07:00", "00:00-07:00", ""},
        {"07:00-09:00 08:00-10:00", "", "时段 07:00-09:00 和 08:00-10:00 重叠了。"},
        {"07:00-08:00 20:30-15:00", "", "时段 20:30-15:00 结束得不比开始晚：结束要晚于开始。"},
        {"07:00-08:00 15:00", "", "“15:00”不是“时:分-时:分”的时段（例如 07:00-20:30）。"},
        {"   ", "", "没有填允许的时段（例如 07:00-20:30）。"},
    };
    for (const auto& c : cases) {
        const auto day = parseDayHours(c.typed);
        EXPECT_EQ(day ? formatDayHours(*day) : "", c.read) << c.typed;
        EXPECT_EQ(dayHoursFault(c.typed), c.fault) << c.typed;
    }
    // A week: days by commas, a day's stretches by spaces.
    const auto week = parseWeekHours("07:00-08:00 15:00-20:30");
    ASSERT_TRUE(week);
    EXPECT_EQ((*week)[6].ranges, (std::vector<TimeRange>{{7 * 3600, 8 * 3600}, {15 * 3600, 20 * 3600 + 1800}}));
    EXPECT_EQ(formatWeekFirstRanges(*week),
              "07:00-08:00,07:00-08:00,07:00-08:00,07:00-08:00,07:00-08:00,"
              "07:00-08:00,07:00-08:00");
}

TEST(AccountCount, EachWeekdayStartsWithItsOwnAllowance) {
    AccountRecord child = schoolChild();
    const int expected[] = {3600, 3600, 3600, 3600, 3600, 7200, 7200};
    for (int day = 0; day < 7; ++day) {
        EXPECT_TRUE(startDay(child, at(Monday + day, 8)));
        EXPECT_EQ(child.remaining, expected[day]) << "weekday " << day;
        child.remaining -= 100;
        EXPECT_FALSE(startDay(child, at(Monday + day, 19))) << "the same day again";
        EXPECT_EQ(child.remaining, expected[day] - 100);
    }
}

TEST(AccountCount, AllowedHoursCutWhatIsLeft) {
    AccountRecord child = schoolChild();
    startDay(child, at(Monday, 8));
    const struct {
        int hours, minutes, left;
    } cases[] = {
        {6, 59, 0},        // before the hours begin
        {7, 0, 3600},      // they begin
        {19, 0, 3600},     // the whole allowance still fits
        {20, 0, 30 * 60},  // the hours end first
        {20, 29, 60},      // "01:00": the window comes back
        {20, 30, 0},       // they have ended
        {23, 59, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondsLeft(child, at(Monday, c.hours, c.minutes)), c.left) << c.hours << ":" << c.minutes;
}

TEST(AccountCount, BetweenTwoStretchesNothingIsLeftAndTheCountGoesOnInTheNext) {
    AccountRecord child = schoolChild();
    child.schedule.hours = *parseWeekHours("07:00-08:00 15:00-20:30");
    startDay(child, at(Monday, 6));
    const struct {
        int hours, minutes, left;
    } cases[] = {
        {7, 30, 30 * 60},                    // the morning's stretch ends first
        {8, 0, 0},                           // between the two
        {14, 59, 0},      {15, 0, 60 * 60},  // the afternoon's: the day's hour again
        {20, 30, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondsLeft(child, at(Monday, c.hours, c.minutes)), c.left) << c.hours << ":" << c.minutes;
}

TEST(AccountCount, ExtraTimeIsForTodayOnly) {
    AccountRecord child = schoolChild();
    startDay(child, at(Monday, 8));
    child.remaining = 0;
    grantExtra(child, 10 * 60);
    EXPECT_EQ(secondsLeft(child, at(Monday, 15)), 600);
    EXPECT_EQ(child.extra, 600);
    EXPECT_TRUE(startDay(child, at(Monday + 1, 8)));
    EXPECT_EQ(child.remaining, 3600);
    EXPECT_EQ(child.extra, 0);
    grantExtra(child, 48 * 3600);
    EXPECT_EQ(child.remaining, 24 * 3600) << "never more than a whole day";
}

// What is left set by the parent: more is extra given, less takes the extra back first.
TEST(AccountCount, WhatIsLeftSetGivesOrTakesBackExtraFirst) {
    const struct {
        int remaining, extra, set;
        int left, extraAfter;
    } cases[] = {
        {600, 0, 1200, 1200, 600},              // more: the difference is extra
        {1200, 600, 300, 300, 0},               // less: the extra goes first, then the day's own
        {1200, 600, 900, 900, 300},             // less, within the extra
        {300, 0, -50, 0, 0},                    // never below none
        {300, 0, 48 * 3600, 24 * 3600, 86100},  // never more than a whole day
        {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        AccountRecord child = schoolChild();
        startDay(child, at(Monday, 8));
        child.remaining = c.remaining;
        child.extra = c.extra;
        setLeft(child, c.set);
        EXPECT_EQ(std::pair(child.remaining, child.extra), std::pair(c.left, c.extraAfter))
            << c.remaining << " " << c.extra << " set to " << c.set;
    }
}

TEST(AccountCount, AClockSetBackOrAZoneMovedGivesNoDayBack) {
    AccountRecord child = schoolChild();
    startDay(child, at(Monday, 10));
    child.remaining = 5;
    // West across midnight (a zone change, daylight saving's end, a clock set back): the day before.
    EXPECT_FALSE(startDay(child, at(Monday - 1, 23, 30)));
    EXPECT_EQ(child.remaining, 5);
    // Back to the day, and on: still the same day's count.
    EXPECT_FALSE(startDay(child, at(Monday, 0, 30)));
    EXPECT_EQ(child.remaining, 5);
    // A stored day so far ahead that the clock was wrong then: a new day.
    AccountRecord future = schoolChild();
    future.date = "2027-06-01";
    EXPECT_TRUE(startDay(future, at(Monday, 9)));
    EXPECT_EQ(future.date, "2026-12-14");
}

TEST(AccountCount, ANewScheduleCountsWhatWasUsedToday) {
    AccountRecord child = schoolChild();
    startDay(child, at(Monday, 8));
    grantExtra(child, 300);
    WeekSchedule longer = child.schedule;
    longer.allowance.fill(90 * 60);
    applySchedule(child, longer, at(Monday, 12), 40 * 60);
    EXPECT_EQ(child.remaining, 90 * 60 + 300 - 40 * 60);
    applySchedule(child, longer, at(Monday, 12), 40 * 60);
    EXPECT_EQ(child.remaining, 90 * 60 + 300 - 40 * 60) << "saving again gives nothing back";
    WeekSchedule shorter = child.schedule;
    shorter.allowance.fill(30 * 60);
    applySchedule(child, shorter, at(Monday, 12), 40 * 60);
    EXPECT_EQ(child.remaining, 0);
    AccountRecord listedNow = schoolChild();
    applySchedule(listedNow, listedNow.schedule, at(Monday, 12), 20 * 60);
    EXPECT_EQ(listedNow.remaining, 40 * 60) << "use before the account was listed counts";
}

TEST(AccountCount, CountTextsKeepTwoDigitsOfMinutesAtLeast) {
    EXPECT_EQ(countText(0), "00:00");
    EXPECT_EQ(countText(61), "01:01");
    EXPECT_EQ(countText(7200), "120:00");
    EXPECT_EQ(countText(-5), "00:00");
}

}  // namespace
}  // namespace vespra
