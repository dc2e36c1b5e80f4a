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
