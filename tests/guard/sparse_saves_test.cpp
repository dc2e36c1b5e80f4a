// SPDX-License-Identifier: GPL-3.0-or-later
// A guard whose restart charges what went unsaved writes its counts once in
// each period: the machine's row and the family's accounts in the same one,
// the end at once, and nothing read, replaced or lost behind the count.
#include <gtest/gtest.h>

#include "family_guard.h"
#include "fakes.h"
#include "last_save.h"
#include "memory_store.h"
#include "sparse_saves.h"

namespace vespra {
namespace {

using test::FakeWallClock;
using test::MemoryFamilyStore;
using test::MemoryStore;

struct Clock {
    std::int64_t ms = 0;
    SaveCadence cadence{SparseSaveSeconds, [this] { return ms; }};
};

// A restart charges from the store's latest write, where it was in this boot:
// a write before the boot (the machine was off since) charges nothing.
TEST(SparseSaves, TheLastSaveIsTheLatestWriteSinceTheBoot) {
    const struct {
        const char* what;
        std::vector<std::int64_t> written;
        std::optional<std::int64_t> booted;
        std::optional<std::int64_t> last;
    } cases[] = {
        {"the latest of the store and its journal", {5000, 9000, 7000}, 1000, 9000},
        {"written at the boot itself", {1000}, 1000, 1000},
        {"the latest before the boot", {500, 900}, 1000, std::nullopt},
        {"no file", {}, 1000, std::nullopt},
        {"no boot time", {5000}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(latestSinceBoot(c.written, c.booted), c.last) << c.what;
}

TEST(SparseSaves, TheMachinesRowIsWrittenOnceAPeriodTheEndAtOnceAndBeforeAnyOtherUse) {
    Clock clock;
    MemoryStore store{SettingsRow{"2026/12/15", "60:00", "30:00", "plain:480759"}};
    SparseSaves sparse(store, clock.cadence);
    // The family's counts are written with each write at a moment of no period.
    int withTheFamily = 0;
    clock.cadence.saveAll = [&] {
        sparse.saveWaiting();
        ++withTheFamily;
    };
    const auto second = [&](const char* remaining) {
        clock.ms += 1000;
        sparse.saveCount(remaining, "60:00", false);
    };
    second("29:59");  // the first since the start: written
    EXPECT_EQ(store.row.remaining, "29:59");
    for (const char* remaining : {"29:58", "29:57"}) second(remaining);
    EXPECT_EQ(store.row.remaining, "29:59");
    EXPECT_TRUE(sparse.waiting());
    // Read (a log-on, a settings save): what waits is written first.
    EXPECT_EQ(sparse.readRow().remaining, "29:57");
    clock.ms = 30 * 1000 - 1;
    second("29:56");
    EXPECT_EQ(store.row.remaining, "29:56") << "a new period";
    EXPECT_EQ(withTheFamily, 3) << "each write of the store writes the family's waiting counts too";
    second("29:55");
    EXPECT_EQ(store.row.remaining, "29:56");
    // A parent's change is written at once, what waited dropped under it.
    sparse.saveRemaining("40:00", "60:00", false);
    EXPECT_EQ(store.row.remaining, "40:00");
    EXPECT_EQ(withTheFamily, 4);
    second("39:59");
    sparse.saveAllowance("45:00", "60:00");
    EXPECT_EQ(store.row.setTime, "45:00");
    EXPECT_FALSE(sparse.waiting()) << "written before the allowance replaced it";
    const auto secondOf45 = [&](const char* remaining) {
        clock.ms += 1000;
        sparse.saveCount(remaining, "45:00", false);
    };
    secondOf45("00:01");
    EXPECT_NE(store.row.remaining, "00:01");
    secondOf45("00:00");
    EXPECT_EQ(store.row.remaining, "00:00") << "the end, at once";
    // A flush (the count stopped, the guard stopping) writes what waits.
    clock.ms += 60 * 1000;
    secondOf45("00:05");  // given more, and a new period
    secondOf45("00:04");
    EXPECT_TRUE(sparse.waiting());
    sparse.flush();
    EXPECT_EQ(store.row.remaining, "00:04");
    EXPECT_EQ(withTheFamily, 8);
    EXPECT_EQ(store.durableSaves, 8) << "each write durable: one flush a period, as before";
    // Flushed again with nothing waiting (a pause, then the guard stopping
    // an hour on): the store is written all the same, so that its last write
    // says the count stood still until then and a restart charges none of it.
    store.row.remaining = "59:59";  // changed behind it: only the row it wrote is written
    sparse.flush();
    EXPECT_EQ(store.row.remaining, "00:04");
    EXPECT_EQ(store.durableSaves, 9);
    EXPECT_EQ(withTheFamily, 9);
}

TEST(SparseSaves, AStoreThatRefusesKeepsTheCountWaiting) {
    Clock clock;
    MemoryStore store{SettingsRow{"2026/12/15", "60:00", "30:00", "plain:480759"}};
    SparseSaves sparse(store, clock.cadence);
    store.failing = true;
    EXPECT_THROW(sparse.saveCount("29:59", "60:00", false), VespraError);
    EXPECT_TRUE(sparse.waiting());
    // Tried again each second, its refusal standing, not only at the next period.
    clock.ms += 1000;
    EXPECT_THROW(sparse.saveCount("29:58", "60:00", false), VespraError);
    store.failing = false;
    clock.ms += 1000;
    sparse.saveCount("29:57", "60:00", false);
    EXPECT_EQ(store.row.remaining, "29:57");
    EXPECT_FALSE(sparse.waiting());
}

class SparseFamilyTest : public ::testing::Test {
protected:
    SparseFamilyTest() {
        AccountRecord anna;
        anna.account = 1001;
        anna.name = "anna";
        anna.schedule.allowance.fill(600);
        familyStore.accounts[1001] = anna;
        family.load();
    }
    void seconds(int count, const std::vector<CountedSession>& sessions) {
        for (int i = 0; i < count; ++i) {
            clock.ms += 1000;
            const bool midnight = wall.time.second + 1 == WholeDay;
            wall.time = wallTimeOf(wall.time.day + midnight, midnight ? 0 : wall.time.second + 1);
            family.tick(sessions, false, false);
        }
    }
    Clock clock;
    MemoryFamilyStore familyStore;
    FakeWallClock wall{wallTimeOf(*dayOfDate("2026-12-14"), 12 * 3600)};
    FamilyGuard family{familyStore, wall, &clock.cadence};
    const std::vector<CountedSession> anna{CountedSession{"a1", 1001, false}};
};

TEST_F(SparseFamilyTest, ACountIsWrittenOnceAPeriodWithItsUseAndAtOnceWhenItEnds) {
    seconds(1, anna);
    const int first = familyStore.tickSaves;
    EXPECT_EQ(familyStore.accounts[1001].remaining, 599);
    seconds(28, anna);
    EXPECT_EQ(familyStore.tickSaves, first);
    EXPECT_EQ(family.leftOf(1001), 571) << "counted each second all the same";
    seconds(1, anna);  // a new period
    EXPECT_EQ(familyStore.tickSaves, first + 1);
    EXPECT_EQ(familyStore.accounts[1001].remaining, family.leftOf(1001));
    EXPECT_EQ(familyStore.use.at({1001, "2026-12-14"}).seconds, family.usedToday(1001));
    EXPECT_EQ(familyStore.use.at({1001, "2026-12-14"}).allowance, 600);
    // Stopped (the sessions gone, the guard stopping): written at once.
    seconds(3, anna);
    family.saveWaiting();
    EXPECT_EQ(familyStore.accounts[1001].remaining, family.leftOf(1001));
    // The last second: the end is written as it comes.
    seconds(family.leftOf(1001) - 1, anna);
    const int before = familyStore.tickSaves;
    seconds(1, anna);
    EXPECT_EQ(familyStore.accounts[1001].remaining, 0);
    EXPECT_EQ(familyStore.tickSaves, before + 1);
}

TEST_F(SparseFamilyTest, YesterdaysLastSecondsAreWrittenUnderYesterdayBeforeTheDayStarts) {
    wall.time = wallTimeOf(wall.time.day, 24 * 3600 - 10);
    seconds(1, anna);
    seconds(8, anna);  // waiting
    const int usedYesterday = family.usedToday(1001);
    seconds(2, anna);  // across midnight
    EXPECT_EQ(familyStore.use.at({1001, "2026-12-14"}).seconds, usedYesterday);
    EXPECT_EQ(familyStore.use.at({1001, "2026-12-14"}).allowance, 600) << "the day's line kept";
    EXPECT_EQ(familyStore.accounts[1001].date, "2026-12-15");
}

}  // namespace
}  // namespace vespra
