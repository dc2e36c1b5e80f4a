// SPDX-License-Identifier: GPL-3.0-or-later
#include "check_limiter.h"

#include <gtest/gtest.h>

namespace vespra::test {
namespace {

using namespace std::chrono_literals;
using Time = CheckLimiter::Clock::time_point;
const std::string Day = "2026/12/15";

int allowedWithin(CheckLimiter& limiter, std::uint32_t account, Time from, std::chrono::milliseconds span,
                  std::chrono::milliseconds step) {
    int allowed = 0;
    for (auto t = 0ms; t < span; t += step) allowed += limiter.allow(account, Day, from + t);
    return allowed;
}

TEST(CheckLimiter, AParentTypesAPasswordAtOnceAndAScriptIsHeldToThirtyAMinute) {
    CheckLimiter limiter;
    const Time start{};
    // Six keystrokes, a typo deleted and typed again, as fast as anyone types.
    EXPECT_EQ(allowedWithin(limiter, 1000, start, 1300ms, 100ms), 13);
    // A script asking a hundred times a second for ten minutes.
    const int scripted = allowedWithin(limiter, 1000, start + 2s, 600s, 10ms);
    EXPECT_GE(scripted, 300 - 1);
    EXPECT_LE(scripted, 300 + CheckLimiter::Burst);
    // Another account is not held back by it.
    EXPECT_TRUE(limiter.allow(1001, Day, start + 602s));
    // Held back at once; a pause of two seconds gives the script's account its next check.
    limiter.allow(1000, Day, start + 602s);
    EXPECT_FALSE(limiter.allow(1000, Day, start + 602s));
    EXPECT_TRUE(limiter.allow(1000, Day, start + 604s));
}

TEST(CheckLimiter, NoMoreThanAThousandChecksADay) {
    CheckLimiter limiter;
    const Time start{};
    int allowed = 0;
    for (int i = 0; i < 2000; ++i) allowed += limiter.allow(7, Day, start + i * 2s);  // the highest steady pace
    EXPECT_EQ(allowed, CheckLimiter::DailyChecks);
    EXPECT_FALSE(limiter.allow(7, Day, start + 4001s));
    EXPECT_TRUE(limiter.allow(7, "2026/12/16", start + 4003s));  // the next day
}

}  // namespace
}  // namespace vespra::test
