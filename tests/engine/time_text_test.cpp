// SPDX-License-Identifier: GPL-3.0-or-later
#include "time_text.h"

#include <gtest/gtest.h>

namespace vespra {
namespace {

TEST(TimeText, AcceptsOnlyFiveCharacterMinutesAndSeconds) {
    for (const char* good : {"00:00", "99:99", "20:75", "01:00"}) EXPECT_TRUE(isTimeText(good)) << good;
    for (const char* bad : {"", "9:5", "ab:cd", "999:99", "00-00", " 5:00", "00:00 ", "０１:００", "1:000"})
        EXPECT_FALSE(isTimeText(bad)) << bad;
    EXPECT_FALSE(isTimeText(std::string_view("00:0\0", 5)));
}

TEST(TimeText, ParsesAndFormatsTheCounters) {
    const auto value = parseTimeText("20:99");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->minutes, 20);
    EXPECT_EQ(value->seconds, 99);
    EXPECT_FALSE(parseTimeText("2x:00"));
    EXPECT_EQ(formatCountdown(9, 5), "09:05");
    EXPECT_EQ(formatCountdown(59, 10), "59:10");
    EXPECT_EQ(formatCountdown(0, 0), "00:00");
}

}  // namespace
}  // namespace vespra

namespace vespra {
namespace {

TEST(TimeText, NextDisplayIsOneTickOfTheCountdown) {
    const std::pair<const char*, const char*> cases[] = {
        {"10:00", "09:59"}, {"00:01", "00:00"}, {"20:99", "20:98"}, {"00:75", "00:74"}, {"01:00", "00:59"}};
    for (const auto& [display, next] : cases) EXPECT_EQ(nextDisplay(display), std::optional<std::string>(next));
    for (const char* none : {"00:00", "ab:cd", "9:59", ""}) EXPECT_FALSE(nextDisplay(none)) << none;
}

}  // namespace
}  // namespace vespra

namespace vespra {
namespace {

// Seconds no one looked at, counted at once, land where one tick at a time does.
TEST(TimeText, DisplayAfterManyTicksIsThatManyTicksOneByOne) {
    for (const char* start : {"20:99", "120:00", "1000:05", "00:75", "01:00", "10:00", "00:01"}) {
        const auto left = ticksLeft(start);
        ASSERT_TRUE(left) << start;
        std::string stepped = start;
        for (std::int64_t ticks = 0; ticks <= *left + 2; ++ticks) {
            ASSERT_EQ(displayAfter(start, ticks), std::optional<std::string>(stepped)) << start << " + " << ticks;
            // "00:00" is reached after exactly the ticks left, and stays.
            const auto next = nextDisplay(stepped);
            ASSERT_EQ(bool(next), ticks < *left) << start << " + " << ticks;
            if (next) stepped = *next;
        }
    }
    EXPECT_EQ(ticksLeft("00:00"), 0);
    EXPECT_EQ(displayAfter("05:00", -3), "05:00");
    for (const char* none : {"ab:cd", "9:59", "", "12345:00"}) {
        EXPECT_FALSE(ticksLeft(none)) << none;
        EXPECT_FALSE(displayAfter(none, 1)) << none;
    }
}

}  // namespace
}  // namespace vespra
