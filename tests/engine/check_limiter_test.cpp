#include "check_limiter.h"

#include <gtest/gtest.h>

namespace vespra::test {
namespace {

using namespace std::chrono_literals;
using Time = CheckLimiter::Clock::time_point;

int allowedWithin(CheckLimiter& limiter, std::uint32_t account, Time from, std::chrono::milliseconds span,
                  std::chrono::milliseconds step) {
    int allowed = 0;
    for (auto t = 0ms; t < span; t += step) allowed += limiter.allow(account, from + t);
    return allowed;
}

TEST(CheckLimiter, AParentTypesAPasswordAtOnceAndAScriptIsHeldToThirtyAMinute) {
    CheckLimiter limiter;
    const Time start{};
    // Six keystrokes and a mistake or two, as fast as anyone types.
    EXPECT_EQ(allowedWithin(limiter, 1000, start, 800ms, 100ms), 8);
    // A script asking a hundred times a second for ten minutes.
    const int scripted = allowedWithin(limiter, 1000, start + 1s, 600s, 10ms);
    EXPECT_GE(scripted, 300 - 1);
    EXPECT_LE(scripted, 300 + CheckLimiter::Burst);
    // Another account is not held back by it.
    EXPECT_TRUE(limiter.allow(1001, start + 601s));
    // A pause of two seconds gives the script's account its next check.
    EXPECT_FALSE(limiter.allow(1000, start + 601s));
    EXPECT_TRUE(limiter.allow(1000, start + 603s));
}

TEST(CheckLimiter, NoMoreThanAThousandChecksADay) {
    CheckLimiter limiter;
    const Time start{};
    int allowed = 0;
    for (int i = 0; i < 2000; ++i) allowed += limiter.allow(7, start + i * 2s);  // the highest steady pace
    EXPECT_EQ(allowed, CheckLimiter::DailyChecks);
    EXPECT_FALSE(limiter.allow(7, start + 23h + 59min));
    EXPECT_TRUE(limiter.allow(7, start + 24h + 1s));  // the next day
}

}  // namespace
}  // namespace vespra::test
