// SPDX-License-Identifier: GPL-3.0-or-later
#include "check_limiter.h"

#include <gtest/gtest.h>

#include "sqlcipher_store.h"
#include "vespra_error.h"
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

// A ledger whose store refuses, as a full disk or a store that cannot be
// opened does: no check is let through that a restart would give back.
class RefusingLedger final : public CheckLedger {
public:
    bool reads = true, writes = true;
    int recorded = 0;
    int checksOn(std::uint32_t, const std::string&) override {
        if (!reads) throw VespraError("无法读取密码检查的次数。");
        return recorded;
    }
    void recordChecks(std::uint32_t, const std::string&, int count) override {
        if (!writes) throw VespraError("无法保存密码检查的次数：磁盘已满。");
        recorded = count;
    }
};

TEST(CheckLimiter, AStoreThatCannotKeepTheCountLetsNoCheckThrough) {
    const Time start{};
    struct Case {
        bool reads, writes, allowed;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        RefusingLedger ledger;
        ledger.reads = c.reads;
        ledger.writes = c.writes;
        CheckLimiter limiter(&ledger);
        EXPECT_EQ(limiter.allow(42, Day, start), c.allowed) << c.reads << c.writes;
        EXPECT_EQ(ledger.recorded, c.allowed ? 1 : 0);
    }
    // Writable again: the refused checks were not spent.
    RefusingLedger ledger;
    ledger.writes = false;
    CheckLimiter limiter(&ledger, CheckBudget{2, 1h, 1000, true});
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(limiter.allow(42, Day, start));
    ledger.writes = true;
    EXPECT_TRUE(limiter.allow(42, Day, start));
    EXPECT_TRUE(limiter.allow(42, Day, start));
    EXPECT_FALSE(limiter.allow(42, Day, start));
}

}  // namespace
}  // namespace vespra::test
