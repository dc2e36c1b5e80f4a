// SPDX-License-Identifier: GPL-3.0-or-later
// A family's accounts in the guard's logic, whatever transport carries it: a
// parent P, children A and B and an account U that is not listed. What ends
// when a count ends, counting once per account, locks, allowed hours and the
// windows told, and who may change what; and the same guard sleeping between
// its due seconds, as on Linux. Built and run on Linux and, cross-built,
// under wine.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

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
using test::FakeWallClock;
using test::MemoryFamilyStore;
using test::MemoryStore;
using test::PlainPasswords;
using test::waitFor;

constexpr std::uint32_t P = 1000, A = 1001, B = 1002, U = 1003;

class FakeNames final : public AccountNames {
public:
    std::vector<std::pair<std::uint32_t, std::string>> localAccounts() override { return {{P, "pat"}, {A, "ann"}}; }
    std::string nameOf(std::uint32_t account) override { return "user" + std::to_string(account); }
    bool isAdministrator(std::uint32_t account) override { return account == A || account == P; }
};

CountedSession session(const char* id, std::uint32_t account, bool locked = false) {
    return CountedSession{QString::fromLatin1(id), account, locked};
}

class FamilyLogicTest : public ::testing::Test {
protected:
    FamilyLogicTest() {
        callers.accounts = {{"parent", P}, {"a", A}, {"b", B}, {"u", U}, {"system", 0}};
        machineEnd.decidedElsewhere = [this] { return logic.familyDecidesEnd(); };
        logic.setFamily(family, shutdown, names);
        logic.endSessions = [this](const QStringList& ids) { ended << ids; };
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
    int remaining(std::uint32_t account) { return familyStore.accounts.at(account).remaining; }
    // Runs the family's tick `ticks` more times.
    bool ticked(int ticks) {
        const int from = familyStore.tickSaves;
        return waitFor([&] { return familyStore.tickSaves >= from + ticks; }, 5000 + ticks * 1000);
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
    // Monday 2026-12-14, noon.
    FakeWallClock wall{wallTimeOf(*dayOfDate("2026-12-14"), 12 * 3600)};
    FamilyGuard family{familyStore, wall};
    FakeNames names;
    QStringList ended;
};

TEST_F(FamilyLogicTest, AChildOutOfTimeWhileTheParentIsOnIsLoggedOffAloneThenAlonePowersOffOnce) {
    list(P, "exempt");
    list(A, "limited", "0:02");
    logic.sessionsNow({session("p1", P), session("a1", A)});
    ASSERT_TRUE(waitFor([&] { return ended.contains("a1"); }));
    EXPECT_EQ(ended, QStringList{"a1"});
    EXPECT_EQ(shutdown.launches, 0);
    EXPECT_FALSE(logic.stillUsedUp());
    // Logged on again meanwhile in a second session: that one is ended at
    // the next second, not at the next round ten seconds on (the first is
    // asked once so far).
    logic.sessionsNow({session("p1", P), session("a1", A), session("a2", A)});
    ASSERT_TRUE(waitFor([&] { return ended.contains("a2"); }));
    EXPECT_EQ(ended, (QStringList{"a1", "a2"}));
    logic.sessionsNow({session("p1", P), session("a1", A)});
    // Still logged on ten ticks later: asked again.
    ASSERT_TRUE(waitFor([&] { return ended.size() == 3; }, 15000));
    EXPECT_EQ(shutdown.launches, 0);
    EXPECT_EQ(family.usedToday(P), 0) << "a parent is never counted, nor is their use kept";
    EXPECT_GT(family.usedToday(A), 0);
    // The parent logs out: everyone left is out of time.
    logic.sessionsNow({session("a1", A)});
    ASSERT_TRUE(waitFor([&] { return shutdown.launches == 1; }));
    EXPECT_TRUE(logic.stillUsedUp());
    ASSERT_TRUE(ticked(3));
    EXPECT_EQ(shutdown.launches, 1);
}

TEST_F(FamilyLogicTest, TwoSessionsOfOneAccountCountOnceAndALockedOneNotAtAll) {
    list(A, "limited", "60:00");
    logic.sessionsNow({session("a1", A), session("a2", A)});
    ASSERT_TRUE(ticked(1));
    const int left = remaining(A), saves = familyStore.tickSaves;
    ASSERT_TRUE(ticked(3));
    EXPECT_EQ(left - remaining(A), familyStore.tickSaves - saves) << "one second a tick, not two";
    // Locked (where the lock is trusted, the transport says locked): nothing counted.
    logic.sessionsNow({session("a1", A, true), session("a2", A, true)});
    ASSERT_TRUE(ticked(1));
    const int locked = remaining(A);
    ASSERT_TRUE(ticked(3));
    EXPECT_EQ(remaining(A), locked);
    logic.sessionsNow({session("a1", A, true), session("a2", A)});
    ASSERT_TRUE(ticked(2));
    EXPECT_LT(remaining(A), locked);
    // Neither session is the machine's row's: its count never started.
    EXPECT_FALSE(logic.counting());
    EXPECT_EQ(store.row.remaining, "30:00");
}

TEST_F(FamilyLogicTest, AStoreThatRefusesTheTicksSaveIsReportedOnceAndTheChildIsOutOfTimeUntilItSaves) {
    list(P, "exempt");
    list(A, "limited", "60:00");
    QStringList reported;
    QObject::connect(&logic, &GuardLogic::report, [&](const QString& text) { reported << text; });
    familyStore.failing = true;
    logic.sessionsNow({session("p1", P), session("a1", A)});
    const auto left = [&] {
        const QVariantList rows =
            call([&](GuardReply r) { logic.family().accounts("system", "", std::move(r)); }).value.toList();
        for (const QVariant& row : rows)
            if (row.toMap().value("account").toUInt() == A) return row.toMap().value("left").toInt();
        return -1;
    };
    ASSERT_TRUE(ticked(3));
    EXPECT_EQ(reported, QStringList{QStringLiteral("无法保存账户的剩余时间：磁盘已满。") + UnsavedCountMessage});
    EXPECT_LE(left(), 3600 - 2) << "counted in memory all the same";
    EXPECT_EQ(remaining(A), 3600);
    // A count a restart would give back whole: the child's sessions end, the parent's do not.
    ASSERT_TRUE(waitFor([&] { return ended.contains("a1"); }));
    EXPECT_FALSE(ended.contains("p1"));
    familyStore.failing = false;
    ASSERT_TRUE(ticked(1));
    EXPECT_EQ(remaining(A), left()) << "saved again once the store lets";
    EXPECT_EQ(reported.size(), 1);
    const int endings = int(ended.size());
    ASSERT_TRUE(ticked(FamilyGuard::EndAgainTicks + 1));
    EXPECT_EQ(ended.size(), endings) << "no longer ended once saved";
}

// The parent sets what is left today: a child's (the extra follows), the machine's row; a parent's has none.
// The chart's rows: each day's allowance even with no use stored, today's extra apart.
TEST_F(FamilyLogicTest, HistoryHasEveryDaysAllowanceAndTodaysExtra) {
    list(A, "limited", "10:00,20:00,30:00,40:00,50:00,60:00,70:00");
    EXPECT_EQ(call([&](GuardReply r) { logic.family().grant("system", "", A, 300, std::move(r)); }).value.toString(),
              QString());
    const QVariantList rows =
        call([&](GuardReply r) { logic.family().history("system", "", A, 7, std::move(r)); }).value.toList();
    ASSERT_EQ(rows.size(), 7);
    std::set<int> allowances;
    for (int i = 0; i + 1 < int(rows.size()); ++i) allowances.insert(rows[i].toMap().value("allowance").toInt());
    EXPECT_EQ(allowances.size(), 6u) << "six other weekdays, each its own allowance";
    EXPECT_FALSE(allowances.count(0));
    EXPECT_EQ(rows.last().toMap().value("extra").toInt(), 300);
    EXPECT_FALSE(rows.first().toMap().contains("extra"));
}

TEST_F(FamilyLogicTest, WhatIsLeftTodayIsTheParentsToSet) {
    list(P, "exempt");
    list(A, "limited", "60:00");
    const auto setLeft = [&](const char* caller, std::uint32_t account, std::uint32_t seconds) {
        return call([&](GuardReply r) { logic.family().setLeft(caller, "", account, seconds, std::move(r)); });
    };
    EXPECT_TRUE(setLeft("a", A, 7200).value.toString().contains("只有家长"));
    EXPECT_EQ(remaining(A), 3600);
    EXPECT_EQ(setLeft("system", A, 5400).value.toString(), QString());
    EXPECT_EQ(std::pair(remaining(A), familyStore.accounts.at(A).extra), std::pair(5400, 1800));
    EXPECT_EQ(setLeft("system", A, 600).value.toString(), QString());
    EXPECT_EQ(std::pair(remaining(A), familyStore.accounts.at(A).extra), std::pair(600, 0));
    EXPECT_STREQ(setLeft("system", A, 24 * 3600 + 1).error, contract::InvalidArgumentError);
    EXPECT_STREQ(setLeft("system", P, 600).error, contract::FailedError);
    // The machine's row, read first when no one has counted on it yet.
    EXPECT_EQ(setLeft("system", contract::MachineAccount, 420).value.toString(), QString());
    EXPECT_EQ(store.row.remaining, "07:00");
}

// Taken back in one step: extra first, never below none; the parent's alone; the machine's row too.
TEST_F(FamilyLogicTest, TimeIsTakenBackInOneStep) {
    list(P, "exempt");
    list(A, "limited", "60:00");
    const auto takeBack = [&](const char* caller, std::uint32_t account, std::uint32_t seconds) {
        return call([&](GuardReply r) { logic.family().takeBack(caller, "", account, seconds, std::move(r)); });
    };
    EXPECT_EQ(call([&](GuardReply r) { logic.family().grant("system", "", A, 600, std::move(r)); }).value.toString(),
              QString());
    EXPECT_TRUE(takeBack("a", A, 60).value.toString().contains("只有家长"));
    EXPECT_EQ(remaining(A), 4200);
    for (const auto& [seconds, left, extra] :
         {std::tuple{300, 3900, 300}, std::tuple{900, 3000, 0}, std::tuple{24 * 3600, 0, 0}}) {
        EXPECT_EQ(takeBack("system", A, std::uint32_t(seconds)).value.toString(), QString()) << seconds;
        EXPECT_EQ(std::pair(remaining(A), familyStore.accounts.at(A).extra), std::pair(left, extra)) << seconds;
    }
    for (const std::uint32_t seconds : {0u, 24u * 3600 + 1})
        EXPECT_STREQ(takeBack("system", A, seconds).error, contract::InvalidArgumentError) << seconds;
    EXPECT_STREQ(takeBack("system", P, 60).error, contract::FailedError);
    EXPECT_EQ(takeBack("system", contract::MachineAccount, 120).value.toString(), QString());
    EXPECT_EQ(store.row.remaining, "28:00");
}

// A child's account in Administrators may approve itself: the parent is told, in that child's row alone.
TEST_F(FamilyLogicTest, ALimitedAccountThatIsAnAdministratorIsMarked) {
    list(P, "exempt");
    list(A, "limited", "60:00");
    list(B, "limited", "60:00");
    std::map<std::uint32_t, bool> marked;
    for (const QVariant& row :
         call([&](GuardReply r) { logic.family().accounts("system", "", std::move(r)); }).value.toList())
        marked[row.toMap().value("account").toUInt()] = row.toMap().value("administrator").toBool();
    EXPECT_TRUE(marked[A]);
    EXPECT_FALSE(marked[B]);
    EXPECT_FALSE(marked[P]) << "a parent who is an administrator is as it should be";
}

TEST_F(FamilyLogicTest, TheMachinesRowEndsItsOwnSessionsOnlyWhileAParentIsOn) {
    store.row.remaining = "00:02";
    list(P, "exempt");
    logic.sessionsNow({session("p1", P), session("u1", U)});
    EXPECT_TRUE(logic.counting());
    ASSERT_TRUE(waitFor([&] { return ended.contains("u1"); }));
    EXPECT_EQ(ended, QStringList{"u1"});
    EXPECT_EQ(shutdown.launches, 0);
    EXPECT_EQ(store.row.remaining, "00:00");
    logic.sessionsNow({session("u1", U)});
    ASSERT_TRUE(waitFor([&] { return shutdown.launches == 1; }));
}

// The machine's own row keeps its use as an account does: a second a tick while
// any account not listed counts on it (two at once, one second), none for a
// listed child alone; each day with the machine's allowance.
TEST_F(FamilyLogicTest, TheMachinesUseIsKeptWhileAnAccountNotListedCountsOnIt) {
    list(A, "limited", "60:00");
    // Each read asks for other days: the same question would be answered from memory.
    int days = 6;
    const auto machineDays = [&] {
        return call([&](GuardReply r) {
                   logic.family().history("system", "", contract::MachineAccount, ++days, std::move(r));
               })
            .value.toList();
    };
    logic.sessionsNow({session("a1", A)});
    ASSERT_TRUE(ticked(3));
    EXPECT_EQ(machineDays().last().toMap().value("seconds").toInt(), 0);
    logic.sessionsNow({session("a1", A), session("u1", U), session("b1", B)});
    ASSERT_TRUE(ticked(1));
    const int before = machineDays().last().toMap().value("seconds").toInt(), saves = familyStore.tickSaves;
    ASSERT_TRUE(ticked(3));
    const QVariantList rows = machineDays();
    EXPECT_EQ(rows.last().toMap().value("seconds").toInt() - before, familyStore.tickSaves - saves);
    EXPECT_GE(before, 1);
    for (const QVariant& row : rows) EXPECT_EQ(row.toMap().value("allowance").toInt(), 3600);
}

TEST_F(FamilyLogicTest, AStoreWithoutAccountsEndsAsBefore) {
    store.row.remaining = "00:02";
    logic.sessionsNow({session("p1", P), session("u1", U)});
    ASSERT_TRUE(waitFor([&] { return shutdown.launches == 1; }));
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_EQ(familyStore.tickSaves, 0) << "no family table written";
}

TEST_F(FamilyLogicTest, AllowedHoursEndingBringOnlyThatChildsWindowBackThenEndItsSessions) {
    list(P, "exempt");
    list(A, "limited", "60:00", "07:00-20:30");
    list(B, "limited", "60:00");
    wall.time = wallTimeOf(wall.time.day, 20 * 3600 + 28 * 60);
    std::map<CallerId, QVariantList> mine;
    for (const char* caller : {"parent", "a", "b"})
        mine[caller] = call([&](GuardReply r) { logic.mine(caller, std::move(r)); }).value.toList();
    EXPECT_EQ(mine["parent"].mid(0, 2), (QVariantList{"exempt", "不限时"}));
    EXPECT_EQ(mine["a"].mid(0, 2), (QVariantList{"limited", "02:00"})) << "cut to the hours' end";
    EXPECT_EQ(mine["b"].mid(0, 2), (QVariantList{"limited", "60:00"}));
    // A child's hint says what is left, with no word of a shutdown.
    EXPECT_EQ(mine["b"].value(4).toString(), QStringLiteral("今天还剩：60:00"));
    QStringList cameBack;
    std::map<CallerId, QString> shown;
    QObject::connect(&logic, &GuardLogic::accountShowWindow, [&](const CallerId& target) { cameBack << target; });
    QObject::connect(&logic, &GuardLogic::accountChanged,
                     [&](const CallerId& target, const QString&, const QString& display, bool, bool, const QString&) {
                         shown[target] = display;
                     });
    logic.sessionsNow({session("a1", A), session("b1", B)});
    wall.time = wallTimeOf(wall.time.day, 20 * 3600 + 29 * 60);
    ASSERT_TRUE(waitFor([&] { return !cameBack.isEmpty(); }));
    EXPECT_EQ(cameBack, QStringList{"a"});
    wall.time = wallTimeOf(wall.time.day, 20 * 3600 + 30 * 60);
    ASSERT_TRUE(waitFor([&] { return ended.contains("a1"); }));
    EXPECT_EQ(ended, QStringList{"a1"});
    EXPECT_EQ(shutdown.launches, 0);
    EXPECT_EQ(shown["a"], "00:00");
    EXPECT_NE(shown["b"], "00:00");
    EXPECT_FALSE(shown.count("parent")) << "a parent's window is told nothing new";
    EXPECT_EQ(cameBack, QStringList{"a"});
}

TEST_F(FamilyLogicTest, ASessionOutsideEveryStretchOfTheDayEndsAndOneInsideAStretchIsCounted) {
    list(P, "exempt");
    list(A, "limited", "60:00", "07:00-08:00 15:00-20:30");
    const auto at = [&](int hours, int minutes) { wall.time = wallTimeOf(wall.time.day, hours * 3600 + minutes * 60); };
    // Noon, between the morning's stretch and the afternoon's, with the parent on: ended at once.
    logic.sessionsNow({session("p1", P), session("a1", A)});
    ASSERT_TRUE(waitFor([&] { return ended.contains("a1"); }));
    ASSERT_TRUE(ticked(2));
    EXPECT_EQ(remaining(A), 3600) << "nothing counted outside the stretches";
    // The afternoon's: counted, and not ended.
    at(15, 0);
    ended.clear();
    logic.sessionsNow({session("p1", P), session("a2", A)});
    ASSERT_TRUE(ticked(3));
    EXPECT_LT(remaining(A), 3600);
    EXPECT_TRUE(ended.isEmpty());
    // Its end: the session ends again.
    at(20, 30);
    ASSERT_TRUE(waitFor([&] { return ended.contains("a2"); }));
    EXPECT_EQ(shutdown.launches, 0);
}

TEST_F(FamilyLogicTest, TimeTakenBackInTheMorningsStretchOrBetweenComesFromTheDaysTime) {
    list(A, "limited", "120:00", "07:00-08:00 15:00-20:30");
    const auto takeBack = [&](int hours, int minutes) {
        wall.time = wallTimeOf(wall.time.day, hours * 3600 + minutes * 60);
        const GuardAnswer answer =
            call([&](GuardReply r) { logic.family().takeBack("system", "", A, 60, std::move(r)); });
        EXPECT_EQ(answer.value.toString(), QString());
        return familyStore.accounts.at(A).remaining;
    };
    // Ten minutes of the morning's stretch left, two hours of the day's time: the afternoon keeps its part.
    EXPECT_EQ(takeBack(7, 50), 7200 - 60);
    EXPECT_EQ(takeBack(12, 0), 7200 - 120);
}

TEST_F(FamilyLogicTest, AnUnlistedAccountsWindowIsToldSoWhileTheFamilyListsAnyone) {
    const auto kindOfMine = [&](const char* caller) {
        return call([&](GuardReply r) { logic.mine(caller, std::move(r)); }).value.toList().value(0).toString();
    };
    // No one listed: the machine's own count, as before the family.
    EXPECT_EQ(kindOfMine("u"), QStringLiteral("machine"));
    std::map<CallerId, QStringList> told;
    QObject::connect(&logic, &GuardLogic::accountChanged,
                     [&](const CallerId& target, const QString& kind, const QString&, bool, bool counting,
                         const QString&) { told[target] << kind + (counting ? "+" : "-"); });
    list(A, "limited", "60:00");
    ASSERT_FALSE(told["u"].isEmpty()) << "the open window hears that it is now the family's unlisted";
    EXPECT_TRUE(told["u"].back().startsWith(QStringLiteral("unlisted")));
    EXPECT_EQ(kindOfMine("u"), QStringLiteral("unlisted"));
    // Its count is the machine's: each change of it comes to that window too.
    told.clear();
    logic.sessionsNow({session("u1", U)});
    ASSERT_TRUE(waitFor([&] { return told["u"].contains(QStringLiteral("unlisted+")); }));
    // The family's Accounts still calls the account what it is: not listed.
    const QVariantList rows =
        call([&](GuardReply r) { logic.family().accounts("system", "", std::move(r)); }).value.toList();
    for (const QVariant& row : rows) {
        if (row.toMap().value(QStringLiteral("account")).toUInt() == U) {
            EXPECT_EQ(row.toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("machine"));
        }
    }
    // At one minute left on the machine's row, that window comes back as every window of it does.
    QStringList cameBack;
    QObject::connect(&logic, &GuardLogic::accountShowWindow, [&](const CallerId& target) { cameBack << target; });
    ASSERT_TRUE(
        call([&](GuardReply r) { logic.family().setLeft("system", "", contract::MachineAccount, 62, std::move(r)); })
            .value.toString()
            .isEmpty());
    ASSERT_TRUE(waitFor([&] { return cameBack.contains(QStringLiteral("u")); }));
    EXPECT_EQ(cameBack, QStringList{"u"}) << "a listed child's window is not the machine's";
    list(A, "machine");
    EXPECT_EQ(kindOfMine("u"), QStringLiteral("machine")) << "no one listed any more";
}

TEST_F(FamilyLogicTest, OnlyTheParentChangesAndAChildReadsItsOwnAccount) {
    list(A, "limited", "60:00");
    list(B, "limited", "60:00");
    const auto grant = [&](const char* caller, const char* password) {
        return call([&](GuardReply r) { logic.family().grant(caller, password, B, 600, std::move(r)); });
    };
    EXPECT_TRUE(grant("a", "").value.toString().contains("只有家长"));
    for (const char* wrong : {"1", "2", "3"}) EXPECT_EQ(grant("a", wrong).value.toString(), "密码错了，再试试！");
    EXPECT_STREQ(grant("a", "4").error, contract::TooManyChecksError) << "the password's budget holds";
    EXPECT_STREQ(call([&](GuardReply r) { logic.family().history("a", "", B, 14, std::move(r)); }).error,
                 contract::NotAllowedError);
    EXPECT_EQ(call([&](GuardReply r) { logic.family().history("a", "", A, 14, std::move(r)); }).value.toList().size(),
              14);
    const QVariantList own = call([&](GuardReply r) { logic.family().accounts("a", "", std::move(r)); }).value.toList();
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0].toMap().value("account").toUInt(), A);
    EXPECT_EQ(familyStore.accounts.at(B).extra, 0);
    // The parent, at the sibling's account with the password, or vouched for by an administrator.
    EXPECT_EQ(grant("b", "480759").value.toString(), QString());
    EXPECT_EQ(familyStore.accounts.at(B).extra, 600);
    callers.vouched["a"] = true;
    EXPECT_EQ(call([&](GuardReply r) { logic.authorize("a", std::move(r)); }).value, QVariant(true));
    EXPECT_EQ(grant("a", "").value.toString(), QString());
    EXPECT_EQ(familyStore.accounts.at(B).extra, 1200);
    // That yes was for one change: the next one asks again.
    EXPECT_TRUE(grant("a", "").value.toString().contains("只有家长"));
    EXPECT_EQ(familyStore.accounts.at(B).extra, 1200);
    EXPECT_EQ(call([&](GuardReply r) { logic.authorize("a", std::move(r)); }).value, QVariant(true));
    const QVariantList all = call([&](GuardReply r) { logic.family().accounts("a", "", std::move(r)); }).value.toList();
    EXPECT_EQ(all.front().toMap().value("account").toUInt(), contract::MachineAccount);
    EXPECT_EQ(all.size(), 4) << "the machine's row, P and A from the passwd database, and B";
    // An elevated administrator's own connection is the parent in every call, with no yes asked
    // for each (the administrator's window polls the list each second); another connection of the
    // same account is not.
    callers.accounts["admin"] = A;
    callers.parents.insert("admin");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(grant("admin", "").value.toString(), QString());
    EXPECT_EQ(familyStore.accounts.at(B).extra, 1200 + 5 * 600);
    EXPECT_EQ(call([&](GuardReply r) { logic.family().accounts("admin", "", std::move(r)); }).value.toList().size(), 4);
    EXPECT_TRUE(grant("a", "").value.toString().contains("只有家长"));
}

TEST_F(FamilyLogicTest, TheMachinesRowIsReadWhenAskedBeforeAnyoneCountsOnIt) {
    list(A, "limited", "60:00");
    logic.sessionsNow({session("a1", A)});  // only a listed account logged on: no start-up of the machine's row
    EXPECT_EQ(logic.allowance(), "60:00");
    const QVariantList rows =
        call([&](GuardReply r) { logic.family().accounts("system", "", std::move(r)); }).value.toList();
    const QVariantMap machine = rows.front().toMap();
    EXPECT_EQ(machine.value("account").toUInt(), contract::MachineAccount);
    EXPECT_EQ(machine.value("allowances").toString(), "60:00");
    EXPECT_EQ(machine.value("left").toInt(), 30 * 60);
    EXPECT_FALSE(machine.value("counting").toBool());
    EXPECT_EQ(logic.display(), "30:00");
    // Read, not counted: no one counts on it.
    ASSERT_TRUE(ticked(2));
    EXPECT_EQ(store.row.remaining, "30:00");
    // A save of a new password alone keeps the allowance it shows.
    const GuardAnswer saved = call([&](GuardReply r) {
        logic.saveSettings("system", "480759", logic.allowance(), "123456", "123456", std::move(r));
    });
    EXPECT_EQ(saved.value.toString(), QString()) << saved.value.toString().toStdString();
    EXPECT_EQ(store.row.setTime, "60:00");
}

TEST_F(FamilyLogicTest, AChildsPauseEndsAtItsNextLogOn) {
    list(A, "limited", "60:00");
    logic.sessionsNow({session("a1", A)});
    EXPECT_EQ(call([&](GuardReply r) { logic.pause("a", "480759", std::move(r)); }).value, QVariant(true));
    EXPECT_TRUE(family.paused(A));
    // Another account logging on, or the child's session looked at again, changes nothing.
    logic.sessionsNow({session("a1", A), session("u1", U)});
    logic.sessionsNow({session("a1", A, true), session("u1", U)});
    EXPECT_TRUE(family.paused(A));
    // Logged out and on again: a new session, counted.
    logic.sessionsNow({session("u1", U)});
    logic.sessionsNow({session("u1", U), session("a2", A)});
    EXPECT_FALSE(family.paused(A));
    const int left = remaining(A);
    ASSERT_TRUE(ticked(2));
    EXPECT_LT(remaining(A), left);
}

TEST_F(FamilyLogicTest, TheSecondsNoGuardRanAreChargedFromTheLastSaveOrTheLogOnIfLater) {
    constexpr qint64 Now = 1'800'000'000'000, LastSave = Now - 10'000;  // ms since the epoch
    struct Case {
        const char* what;
        qint64 sinceMs;
        bool locked;
        int charged;
    };
    for (const Case& c :
         {Case{"on at the last save", LastSave - 60'000, false, 10},
          Case{"logged on after the last save, before no guard counted it", LastSave + 3'000, false, 7},
          Case{"on then, locked now", LastSave - 60'000, true, 0}, Case{"begun when it cannot be told", 0, false, 0}}) {
        MemoryFamilyStore store;
        FamilyGuard kids{store, wall};
        GuardLogic restarted{engine,
                             view,
                             callers,
                             nullptr,
                             CheckBudget{3, std::chrono::hours(1), 1000, true},
                             [this] { return clock.todayText(); },
                             [] { return qint64(3600 * 1000); }};
        restarted.setFamily(kids, shutdown, names);
        const GuardAnswer saved = call([&](GuardReply r) {
            restarted.family().setAccount("system", "", A, QStringLiteral("limited"), QStringLiteral("60:00"),
                                          QString(), std::move(r));
        });
        ASSERT_EQ(saved.value.toString(), QString()) << saved.text.toStdString();
        restarted.countedUntil(LastSave);
        restarted.wallMsecsNow = [] { return Now; };
        restarted.sessionsNow({CountedSession{QStringLiteral("a1"), A, c.locked, c.sinceMs}});
        ASSERT_TRUE(waitFor([&] { return store.tickSaves >= 1; })) << c.what;
        // The first tick comes a second after the start, or at once with the seconds owed.
        const int counted = c.locked || c.charged ? 0 : 1;
        EXPECT_EQ(store.accounts.at(A).remaining, 3600 - c.charged - counted) << c.what;
    }
}

// The family's charge after a restart waits for a listing that holds a
// child's session with a known start: logind's answers come one by one, so
// the first listing may hold only the parent's; a child's session may be
// locked at the restart and unlocked later. Either way the ten minutes no
// guard ran are charged (and the locked twenty minutes after it are not).
TEST_F(FamilyLogicTest, TheRestartChargeWaitsForAListingThatHoldsTheChild) {
    constexpr qint64 LastSave = 1'800'000'000'000;
    const qint64 logOn = LastSave - 60'000;
    const CountedSession parents{QStringLiteral("1"), P, false, logOn};
    const struct {
        const char* what;
        std::vector<CountedSession> first;
        qint64 laterMs;
    } cases[] = {
        {"the parent's session listed first", {parents}, 0},
        {"the child's session locked at the restart, unlocked twenty minutes on",
         {CountedSession{QStringLiteral("2"), A, true, logOn}},
         20 * 60 * 1000},
    };
    for (const auto& c : cases) {
        MemoryFamilyStore store;
        FamilyGuard kids{store, wall};
        GuardLogic restarted{engine,
                             view,
                             callers,
                             nullptr,
                             CheckBudget{3, std::chrono::hours(1), 1000, true},
                             [this] { return clock.todayText(); },
                             [] { return qint64(3600 * 1000); }};
        restarted.setFamily(kids, shutdown, names);
        for (const auto& [account, kind, allowance] :
             {std::tuple{P, "exempt", ""}, std::tuple{A, "limited", "60:00"}}) {
            const GuardAnswer saved = call([&, account = account, kind = kind, allowance = allowance](GuardReply r) {
                restarted.family().setAccount("system", "", account, QString::fromLatin1(kind),
                                              QString::fromLatin1(allowance), QString(), std::move(r));
            });
            ASSERT_EQ(saved.value.toString(), QString()) << saved.text.toStdString();
        }
        qint64 now = LastSave + 600'000;  // ten minutes no guard ran
        restarted.countedUntil(LastSave);
        restarted.wallMsecsNow = [&now] { return now; };
        restarted.sessionsNow(c.first);
        now += c.laterMs;
        restarted.sessionsNow({parents, CountedSession{QStringLiteral("2"), A, false, logOn}});
        ASSERT_TRUE(waitFor([&] { return store.tickSaves >= 1 && store.accounts.at(A).remaining < 3600; })) << c.what;
        EXPECT_EQ(store.accounts.at(A).remaining, 3600 - 600) << c.what;
    }
}

TEST_F(FamilyLogicTest, ANewDayEndsAChildsPauseThoughItNeverLoggedOff) {
    list(A, "limited", "60:00");
    wall.time = wallTimeOf(wall.time.day, 24 * 3600 - 30);  // 23:59:30
    logic.sessionsNow({session("a1", A)});
    EXPECT_EQ(call([&](GuardReply r) { logic.pause("a", "480759", std::move(r)); }).value, QVariant(true));
    ASSERT_TRUE(ticked(1));
    const int paused = remaining(A);
    ASSERT_TRUE(ticked(2));
    EXPECT_EQ(remaining(A), paused) << "not counted while paused";
    // Midnight, the same session still on: the new day's allowance, counted.
    wall.time = wallTimeOf(wall.time.day + 1, 5);
    ASSERT_TRUE(ticked(1));
    EXPECT_FALSE(family.paused(A));
    const int newDay = remaining(A);
    ASSERT_TRUE(ticked(2));
    EXPECT_LT(remaining(A), newDay);
    // A pause made in the new day holds through it as before.
    EXPECT_EQ(call([&](GuardReply r) { logic.pause("a", "480759", std::move(r)); }).value, QVariant(true));
    wall.time = wallTimeOf(wall.time.day, 23 * 3600);
    ASSERT_TRUE(ticked(2));
    EXPECT_TRUE(family.paused(A));
}

TEST_F(FamilyLogicTest, AChildsHistoryReadsAreFewASecondAndTheSameQuestionIsAnsweredFromMemory) {
    list(A, "limited", "60:00");
    const auto history = [&](const char* caller, int days) {
        return call([&](GuardReply r) { logic.family().history(caller, "", A, days, std::move(r)); });
    };
    // A child: a few at once, then refused for now, whatever it asks.
    int answered = 0;
    for (int i = 0; i < 20; ++i) answered += history("a", i % 2 ? 400 : 14 + i).error == nullptr;
    EXPECT_EQ(answered, 5);
    EXPECT_STREQ(history("a", 400).error, contract::TooManyChecksError);
    // The parent is never limited, and the same question again is read once.
    const int reads = familyStore.historyReads;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(history("system", 400).value.toList().size(), 400) << i;
    EXPECT_LE(familyStore.historyReads - reads, 2) << "one history, and perhaps today's use";
    for (int days = 30; days < 40; ++days) EXPECT_EQ(history("system", days).error, nullptr) << days;
}

// The family's guard as it runs on Linux: it sleeps between the seconds due
// at their own moment (sleepUpTo(SparseSaveSeconds)), and the family's day
// runs on from noon as the monotonic clock does.
class SleepingFamilyTest : public FamilyLogicTest {
protected:
    SleepingFamilyTest() {
        logic.sleepUpTo(SparseSaveSeconds);
        wall.runFrom(wall.time);
        QObject::connect(&logic, &GuardLogic::accountShowWindow,
                         [this](const CallerId& target) { cameBack << target; });
    }
    // Waits as the guard's own loop does, blocking between looks, so that
    // the dispatcher's aboutToBlock (where the guard sets its next
    // wake-up) comes; test::waitFor's processEvents never blocks.
    static bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    }

    const std::int64_t Monday = *dayOfDate("2026-12-14");
    QStringList cameBack;
};

// Each change the family decides on (a log-on outside the hours, time taken
// back to nothing, the parent leaving a child who is out of time) is acted
// on at the next second, not at the next save's wake-up half a minute on.
TEST_F(SleepingFamilyTest, EveryChangeTheFamilyDecidesOnMakesTheNextSecondDue) {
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

TEST_F(SleepingFamilyTest, TimeTakenBackToNothingOrToSecondsIsActedOnAtTheNextSecond) {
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
TEST_F(SleepingFamilyTest, TheLastSecondsOfADayCountedLateAreThatDays) {
    list(A, "limited", "20:00");
    wall.runFrom(wallTimeOf(Monday, 24 * 3600 - 4));  // 23:59:56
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
