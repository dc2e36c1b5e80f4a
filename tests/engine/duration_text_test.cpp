// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "duration_text.h"

namespace vespra::test {
namespace {

TEST(DurationText, AParentsTimeIsHoursAndMinutesAndTheOldReadingIsNamed) {
    const struct {
        const char* typed;
        std::optional<int> seconds;
        // What it would have been in minutes and seconds, where it reads only so.
        std::optional<int> oldReading;
    } cases[] = {
        {"1:30", 90 * 60, {}},  // an hour and a half, as the family dialog reads it
        {"0:45", 45 * 60, {}},
        {"24:00", 24 * 3600, {}},
        {"0:00:30", 30, {}},
        {"0:00", 0, {}},
        {"45:00", {}, 45 * 60},  // no day has 45 hours: minutes and seconds, as vespractl read it before
        {"90:30", {}, 90 * 60 + 30},
        {"24:01", {}, 24 * 60 + 1},
        {"90", {}, {}},  // a number without its unit
        {"1:5", {}, {}},
        {"1:60", {}, {}},
        {"-1:00", {}, {}},
        {"+1:00", {}, {}},
        {" 1:00", {}, {}},
        {"1:00:00:00", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseHoursMinutes(c.typed), c.seconds) << c.typed;
        EXPECT_EQ(minutesSecondsReading(c.typed), c.oldReading) << c.typed;
    }
    for (int seconds : {0, 59, 60, 3599, 3600, 5400, 86399, 86400})
        EXPECT_EQ(parseHoursMinutes(hoursMinutesText(seconds)), seconds) << hoursMinutesText(seconds);
    EXPECT_EQ(hoursMinutesText(134 * 60 + 56), "2:14:56");
    EXPECT_EQ(hoursMinutesText(-5), "0:00");
}

TEST(DurationText, AWeekIsOneForEveryDayOrSevenFromMonday) {
    EXPECT_EQ(parseWeekHoursMinutes("1:00"), (std::array<int, 7>{3600, 3600, 3600, 3600, 3600, 3600, 3600}));
    EXPECT_EQ(parseWeekHoursMinutes("1:00,1:00,1:00,1:00,1:00,2:00,0:30"),
              (std::array<int, 7>{3600, 3600, 3600, 3600, 3600, 7200, 1800}));
    for (const char* bad :
         {"1:00,2:00", "1:00,1:00,1:00,1:00,1:00,1:00,1:00,1:00", "1:00,,1:00,1:00,1:00,1:00,1:00", "60:00"})
        EXPECT_EQ(parseWeekHoursMinutes(bad), std::nullopt) << bad;
}

TEST(DurationText, AWeekDayInMinutesAndSecondsIsRefusedWithBothReadings) {
    // The refusal names what was typed and what to write instead; nothing for any other text.
    EXPECT_NE(bothReadingsRefusal("45:00").find("“45:00”"), std::string::npos);
    EXPECT_NE(bothReadingsRefusal("45:00").find("0:45"), std::string::npos);
    for (const char* other : {"1:00", "90", ""}) EXPECT_EQ(bothReadingsRefusal(other), "") << other;
    const std::pair<const char*, const char*> weeks[] = {
        {"90:00", "1:30"},                                 // one for every day
        {"1:00,1:00,45:00,1:00,1:00,90:00,1:00", "0:45"},  // the first such day
        {"1:00,1:00,1:00,1:00,1:00,1:00,1:00", nullptr},
        {"1:00,x,1:00,1:00,1:00,1:00,1:00", nullptr},  // not a time at all: the usual refusal
    };
    for (const auto& [week, written] : weeks) {
        const std::string refusal = weekBothReadingsRefusal(week);
        if (written)
            EXPECT_NE(refusal.find(written), std::string::npos) << week << ": " << refusal;
        else
            EXPECT_EQ(refusal, "") << week;
    }
}

}  // namespace
}  // namespace vespra::test
