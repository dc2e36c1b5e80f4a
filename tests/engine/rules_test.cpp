// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's table tests, on a store in memory: they run wherever the
// rules are built, the Windows cross build among them.
#include <gtest/gtest.h>

#include "allowance_engine.h"
#include "fake_view.h"
#include "fakes.h"
#include "memory_store.h"

namespace vespra::test {
namespace {

// Runs the engine on fakes: a test puts a settings row in the memory store, starts the engine with
// FormCreate, sends it one tick or one typed password, and reads the effect from the store, the
// view and the launch count. The fixture owns all of these, and the classes for the two tables
// derive from it, so each case starts with fresh objects. The row goes in before FormCreate, so
// the engine never starts on the empty one. The engine is declared last because it is built from
// the other members and must be destroyed before them.
class RulesTest : public ::testing::Test {
protected:
    void start(const SettingsRow& row) {
        store.row = row;
        engine.FormCreate();
    }

    MemoryStore store{{}};
    PlainPasswords passwords;
    FakeClock clock;
    FakeAutostart autostart;
    FakeShutdown shutdown;
    FakeView view;
    AllowanceEngine engine{store, passwords, clock, autostart, shutdown, view, "vespra"};
};

// One tick, from before to after. In the table only the step from 01:01 to 01:00 brings the window
// back, and only a tick that finds 00:00 launches the shutdown; the one that arrives there from
// 00:01 does not.
struct TickCase {
    const char* before;
    const char* after;
    bool windowShown;
    int launches;
};

// GoogleTest finds this by the argument's type; without it a case would be printed as raw bytes.
void PrintTo(const TickCase& c, std::ostream* out) { *out << c.before << " -> " << c.after; }

class TickTest : public RulesTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickTest, OneTick) {
    const TickCase& c = GetParam();
    start({"2026/12/15", "60:00", c.before, "480759"});
    // Seconds above 59 are counted down as they stand, 20:99 to 20:98, while 00 borrows a minute,
    // 21:00 to 20:59.
    engine.Timer2Timer();
    EXPECT_EQ(view.display, c.after);
    EXPECT_EQ(store.row.remaining, c.after);
    EXPECT_EQ(view.shownNormal, c.windowShown ? 1 : 0);
    EXPECT_EQ(shutdown.launches, c.launches);
    // The tick runs on until the launch, which stops it.
    EXPECT_EQ(view.tick, c.launches == 0);
    if (c.launches == 0) {
        EXPECT_EQ(view.hint, std::string("距离关机还有：") + c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TickTest,
                         ::testing::Values(TickCase{"10:00", "09:59", false, 0}, TickCase{"01:01", "01:00", true, 0},
                                           TickCase{"01:00", "00:59", false, 0}, TickCase{"00:01", "00:00", false, 0},
                                           TickCase{"00:00", "00:00", false, 1}, TickCase{"20:99", "20:98", false, 0},
                                           TickCase{"21:00", "20:59", false, 0}, TickCase{"99:99", "99:98", false, 0},
                                           TickCase{"00:75", "00:74", false, 0}),
                         [](const auto& info) {
                             // Index 2 is the colon, which a test name may not hold: 01:01 becomes
                             // From0101. The names must differ, so two rows cannot share a
                             // starting time.
                             return std::string("From") + info.param.before[0] + info.param.before[1] +
                                    info.param.before[3] + info.param.before[4];
                         });

// An empty stored password is matched by empty input and by nothing else in the table.
struct PauseCase {
    const char* stored;
    const char* typed;
    bool pauses;
};

void PrintTo(const PauseCase& c, std::ostream* out) {
    *out << "stored \"" << c.stored << "\", typed \"" << c.typed << '"';
}

class PauseTest : public RulesTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, RightPasswordStopsTheTick) {
    const PauseCase& c = GetParam();
    start({"2026/12/15", "45:00", "10:00", c.stored});
    EXPECT_EQ(engine.Button2Click(c.typed), c.pauses);
    // A wrong password leaves the countdown running and the hint unchanged.
    EXPECT_EQ(view.tick, !c.pauses);
    EXPECT_EQ(view.hint, c.pauses ? "钟卫已暂停" : "钟卫");
}

INSTANTIATE_TEST_SUITE_P(Table, PauseTest,
                         ::testing::Values(PauseCase{"480759", "480759", true}, PauseCase{"480759", "48075", false},
                                           PauseCase{"480759", "", false}, PauseCase{"", "", true},
                                           PauseCase{"", "1", false}),
                         [](const auto& info) {
                             const PauseCase& c = info.param;
                             // Appended, not added: GCC 12 at -O3 takes "D" + std::string for an
                             // overlapping copy (-Wrestrict, its bug 105651).
                             const auto word = [](std::string_view text) {
                                 // Empty text needs a word of its own to show in the name: stored
                                 // 480759 with nothing typed gives StoredD480759TypedEmpty.
                                 return text.empty() ? std::string("Empty") : std::string("D").append(text);
                             };
                             return std::string("Stored").append(word(c.stored)).append("Typed").append(word(c.typed));
                         });

TEST_F(RulesTest, AFailedSaveStillBringsTheWindowBackAtOneMinute) {
    start({"2026/12/15", "60:00", "01:01", "480759"});
    // Set after the start, so that the save which fails is the tick's and not one made by
    // FormCreate.
    store.failing = true;
    engine.Timer2Timer();
    EXPECT_EQ(view.display, "01:00");
    EXPECT_EQ(view.shownNormal, 1);
    // The failure is reported once, and the display has moved on all the same.
    EXPECT_EQ(view.reports.size(), 1u);
}

}  // namespace
}  // namespace vespra::test
