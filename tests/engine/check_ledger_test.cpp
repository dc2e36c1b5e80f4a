// SPDX-License-Identifier: GPL-3.0-or-later
#include "check_limiter.h"

#include <gtest/gtest.h>

#include "sqlcipher_store.h"
#include "store_fixture.h"

namespace vespra::test {
namespace {

using namespace std::chrono_literals;
using Time = CheckLimiter::Clock::time_point;
const std::string Day = "2026/12/15";

// The day's count lives in the store: a new limiter (a restarted guard, a
// reboot) goes on from it, and a failing store never lets more through.
TEST(CheckLimiter, TheDaysCountSurvivesARestartInTheStore) {
    TempFolder folder;
    makeStore(folder / "set.db", {"2026/12/15", "45:00", "10:00", "1"});
    const Time start{};
    {
        SqlCipherStore store(folder / "set.db", TestKey);
        CheckLimiter limiter(&store);
        for (int i = 0; i < CheckLimiter::DailyChecks - 5; ++i) ASSERT_TRUE(limiter.allow(42, Day, start + i * 2s));
    }
    SqlCipherStore store(folder / "set.db", TestKey);
    CheckLimiter restarted(&store);
    int allowed = 0;
    for (int i = 0; i < 100; ++i) allowed += restarted.allow(42, Day, start + i * 100ms);
    EXPECT_EQ(allowed, 5);
    EXPECT_TRUE(restarted.allow(43, Day, start));  // another account has its own count
    EXPECT_TRUE(restarted.allow(42, "2026/12/16", start + 1h));
    // The settings row is untouched by the ledger.
    EXPECT_EQ(readStore(folder / "set.db").at(0).remaining, "10:00");
}

}  // namespace
}  // namespace vespra::test
