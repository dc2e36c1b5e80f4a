// SPDX-License-Identifier: GPL-3.0-or-later
// A family's guard that sleeps between the seconds due at their own moment
// (as on Linux: sleepUpTo(SparseSaveSeconds)): whatever changed what the
// family decides on makes its next second due, and the seconds of a day
// slept through are that day's. A parent P, a child A, an account U that is
// not listed; the family's wall clock runs on with the monotonic clock.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <thread>

#include "allowance_engine.h"
#include "fake_callers.h"
#include "fakes.h"
#include "family_guard.h"
#include "guard_contract.h"
#include "guard_logic.h"
#include "machine_end.h"
#include "memory_store.h"
#include "save_cadence.h"

namespace vespra {
namespace {

using test::FakeAutostart;
using test::FakeCallers;
using test::FakeClock;
using test::FakeShutdown;
using test::MemoryFamilyStore;
using test::MemoryStore;
using test::PlainPasswords;

// test::waitFor spins (processEvents never waits), so the dispatcher's
// aboutToBlock, where the guard sets its next wake-up, never comes; the
// guard's own loop blocks. This waits as the guard's loop does.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

constexpr std::uint32_t P = 1000, A = 1001, U = 1003;

// The family's wall clock from a given moment on, running as real time does.
class RunningWallClock final : public WallClock {
public:
    RunningWallClock(std::int64_t day, int second) { setTo(day, second); }
    void setTo(std::int64_t day, int second) {
        startMs_ = (day * 86400 + second) * 1000;
        running_.start();
    }
    WallTime now() override {
        const std::int64_t ms = startMs_ + running_.elapsed();
        return wallTimeOf(ms / 86'400'000, int(ms % 86'400'000 / 1000));
    }

private:
    std::int64_t startMs_ = 0;
    QElapsedTimer running_;
};

class FakeNames final : public AccountNames {
public:
    std::vector<std::pair<std::uint32_t, std::string>> localAccounts() override { return {{P, "pat"}, {A, "ann"}}; }
    std::string nameOf(std::uint32_t account) override { return "user" + std::to_string(account); }
    bool isAdministrator(std::uint32_t) override { return false; }
};

CountedSession session(const char* id, std::uint32_t account) {
    return CountedSession{QString::fromLatin1(id), account, false};
}

const std::int64_t Monday = *dayOfDate("2026-12-14");

class SleepingGuardTest : public ::testing::Test {
protected:
    SleepingGuardTest() {
        callers.accounts = {{"parent", P}, {"a", A}, {"u", U}, {"system", 0}};
        machineEnd.decidedElsewhere = [this] { return logic.familyDecidesEnd(); };
        logic.setFamily(family, shutdown, names);
        logic.endSessions = [this](const QStringList& ids) { ended << ids; };
        // As GuardAssembly sets it on Linux.
        logic.sleepUpTo(SparseSaveSeconds);
        QObject::connect(&logic, &GuardLogic::accountShowWindow,
                         [this](const CallerId& target) { cameBack << target; });
    }
    GuardAnswer call(const std::function<void(GuardReply)>& method) {
        std::optional<GuardAnswer> got;
        method([&](const GuardAnswer& answer) { got = answer; });
        EXPECT_TRUE(got.has_value()) << "no answer";
        return got.value_or(GuardAnswer{});
    }
    void list(std::uint32_t account, const char* kind, const char* allowances = "", const char* hours = "") {
        const GuardAnswer saved = call([&](GuardReply r) {
            logic.family().setAccount("system", "", account, QString::fromLatin1(kind), QString::fromLatin1(allowances),
                                      QString::fromLatin1(hours), std::move(r));
        });
        ASSERT_EQ(saved.error, nullptr) << saved.text.toStdString();
        ASSERT_EQ(saved.value.toString(), QString());
    }
    // How long the logic took, in ms, to do what it should (at most `ms`).
    qint64 takes(const std::function<bool()>& done, int ms) {
        QElapsedTimer waited;
        waited.start();
        waitFor(done, ms);
        return waited.elapsed();
    }

    MemoryStore store{SettingsRow{"2026/12/15", "60:00", "30:00", "plain:480759"}};
    PlainPasswords passwords;
    FakeClock clock;
    FakeAutostart autostart;
    FakeShutdown shutdown;
    MachineEnd machineEnd{shutdown};
    GuardView view;
    AllowanceEngine engine{store, passwords, clock, autostart, machineEnd, view, "vespra"};
    FakeCallers callers;
    GuardLogic logic{engine,
                     view,
                     callers,
                     nullptr,
                     CheckBudget{3, std::chrono::hours(1), 1000, true},
                     [this] { return clock.todayText(); },
                     [] { return qint64(3600 * 1000); }};
    MemoryFamilyStore familyStore;
    RunningWallClock wall{Monday, 12 * 3600};  // Monday, noon
    FamilyGuard family{familyStore, wall};
    FakeNames names;
    QStringList ended, cameBack;
};

// Each change the family decides on (a log-on outside the hours, time taken
// back to nothing, the parent leaving a child who is out of time) is acted
// on at the next second, not at the next save's wake-up half a minute on.
TEST_F(SleepingGuardTest, EveryChangeTheFamilyDecidesOnMakesTheNextSecondDue) {
    list(P, "exempt");
    list(A, "limited", "60:00", "15:00-20:30");  // noon: outside its hours
    logic.sessionsNow({session("p1", P)});
    ASSERT_TRUE(waitFor([&] { return logic.secondsUntilDue() > 1; }));
    logic.sessionsNow({session("p1", P), session("a1", A)});
    EXPECT_EQ(logic.secondsUntilDue(), 1) << "a log-on outside the hours";
    ASSERT_TRUE(waitFor([&] { return ended.contains("a1"); }, 40'000));
    // A alone, out of its hours: the machine is powered off.
    logic.sessionsNow({session("a1", A)});
    EXPECT_EQ(logic.secondsUntilDue(), 1) << "the parent left";
    ASSERT_TRUE(waitFor([&] { return shutdown.launches == 1; }, 40'000));
}

TEST_F(SleepingGuardTest, TimeTakenBackToNothingOrToSecondsIsActedOnAtTheNextSecond) {
    list(P, "exempt");
    list(A, "limited", "60:00");
    ASSERT_EQ(call([&](GuardReply r) { logic.mine("a", std::move(r)); }).error, nullptr);
    logic.sessionsNow({session("p1", P), session("a1", A)});
    ASSERT_TRUE(waitFor([&] { return logic.secondsUntilDue() > 1; }, 40'000));
    // Twenty seconds left: the window's last minute comes before the end, not with it.
    ASSERT_EQ(call([&](GuardReply r) { logic.family().setLeft("system", "", A, 20, std::move(r)); }).value.toString(),
              QString());
    EXPECT_EQ(logic.secondsUntilDue(), 1);
    ASSERT_TRUE(waitFor([&] { return !cameBack.isEmpty(); }, 40'000));
    EXPECT_FALSE(ended.contains("a1")) << "the window came back with the end";
    ASSERT_TRUE(waitFor([&] { return logic.secondsUntilDue() > 1; }, 40'000));
    ASSERT_EQ(call([&](GuardReply r) { logic.family().setLeft("system", "", A, 0, std::move(r)); }).value.toString(),
              QString());
    EXPECT_EQ(logic.secondsUntilDue(), 1) << "nothing left";
    ASSERT_TRUE(waitFor([&] { return ended.contains("a1"); }, 40'000));
}

// A child counting across midnight while the guard's thread is kept from
// running (a stall, a wake-up that comes late): the seconds before midnight
// are Monday's, counted at Monday's allowance; only those after it are Tuesday's.
TEST_F(SleepingGuardTest, TheLastSecondsOfADayCountedLateAreThatDays) {
    list(A, "limited", "20:00");
    wall.setTo(Monday, 24 * 3600 - 4);  // 23:59:56
    logic.sessionsNow({session("a1", A)});
    // Nothing of the guard's runs until the wall clock is past midnight.
    while (!(wall.now().day == Monday + 1 && wall.now().second >= 2))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    logic.catchUp();
    const auto monday = familyStore.use.find({A, "2026-12-14"});
    ASSERT_NE(monday, familyStore.use.end()) << "no second was Monday's";
    EXPECT_GE(monday->second.seconds, 3);
    EXPECT_LE(family.usedToday(A), 3);
    EXPECT_GE(family.leftOf(A), 1200 - 3);
}

}  // namespace
}  // namespace vespra
