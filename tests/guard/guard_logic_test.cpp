// SPDX-License-Identifier: GPL-3.0-or-later
// The guard's logic on its own, whatever transport carries it: the password
// budget per account, the callers it cannot tell, log-ons and the last
// log-out, and the power-off's retries. Built and run on Linux and, cross-
// built, under wine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <vector>

#include "allowance_engine.h"
#include "fake_callers.h"
#include "fakes.h"
#include "guard_calls.h"
#include "guard_contract.h"
#include "guard_logic.h"
#include "memory_store.h"
#include "paced_tick.h"
#include "power_off_retries.h"
#include "kept_zone.h"
#include "qt_clock.h"

namespace vespra {
namespace {

using test::FakeAutostart;
using test::FakeCallers;
using test::FakeClock;
using test::FakeShutdown;
using test::MemoryStore;
using test::PlainPasswords;
using test::waitFor;

class GuardLogicTest : public ::testing::Test {
protected:
    GuardLogicTest() { callers.accounts = {{"child", 1001}, {"sibling", 1002}, {"system", 0}, {"admin", 1003}}; }
    GuardAnswer call(const std::function<void(GuardReply)>& method) {
        std::optional<GuardAnswer> got;
        method([&](const GuardAnswer& answer) { got = answer; });
        EXPECT_TRUE(got.has_value()) << "no answer";
        return got.value_or(GuardAnswer{});
    }
    GuardAnswer check(const CallerId& caller, const QString& password) {
        return call([&](GuardReply reply) { logic.checkPassword(caller, password, std::move(reply)); });
    }

    MemoryStore store{SettingsRow{"2026/12/15", "60:00", "60:00", "plain:480759"}};
    PlainPasswords passwords;
    FakeClock clock;
    FakeAutostart autostart;
    FakeShutdown shutdown;
    GuardView view;
    AllowanceEngine engine{store, passwords, clock, autostart, shutdown, view, "vespra"};
    FakeCallers callers;
    GuardLogic logic{engine,
                     view,
                     callers,
                     nullptr,
                     CheckBudget{3, std::chrono::hours(1), 1000, true},
                     [this] { return clock.todayText(); },
                     [] { return qint64(3600 * 1000); }};
};

TEST_F(GuardLogicTest, EachAccountHasItsOwnBudgetAndAskingAgainIsFree) {
    logic.logOn();
    for (const char* text : {"1", "2", "3"}) EXPECT_EQ(check("child", text).value, QVariant(false)) << text;
    // The same text again is answered from the last check; a new one is refused.
    EXPECT_EQ(check("child", "3").error, nullptr);
    EXPECT_STREQ(check("child", "4").error, contract::TooManyChecksError);
    EXPECT_STREQ(check("child", "480759").error, contract::TooManyChecksError);
    // Another account still may; the system's own account is never counted.
    EXPECT_EQ(check("sibling", "480759").value, QVariant(true));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(check("system", QString::number(i)).error, nullptr);
}

TEST_F(GuardLogicTest, AnAdministratorsYesLiftsTheBudgetForThatCallerAlone) {
    logic.logOn();
    callers.vouched["child"] = true;
    for (const char* text : {"1", "2", "3", "4"}) check("child", text);
    EXPECT_STREQ(check("child", "5").error, contract::TooManyChecksError);
    EXPECT_EQ(call([&](GuardReply r) { logic.authorize("child", std::move(r)); }).value, QVariant(true));
    EXPECT_EQ(check("child", "480759").value, QVariant(true));
    // Gone and back (a new connection of the same name): the budget holds again.
    logic.forgetCaller("child");
    EXPECT_STREQ(check("child", "6").error, contract::TooManyChecksError);
    EXPECT_EQ(call([&](GuardReply r) { logic.authorize("sibling", std::move(r)); }).value, QVariant(false));
}

TEST_F(GuardLogicTest, ACallerWhoseAccountCannotBeToldIsRefused) {
    logic.logOn();
    EXPECT_STREQ(check("stranger", "480759").error, contract::FailedError);
    EXPECT_EQ(call([&](GuardReply r) { logic.pause("stranger", "480759", std::move(r)); }).error,
              std::string_view(contract::FailedError));
    EXPECT_TRUE(logic.counting());
}

TEST_F(GuardLogicTest, ArgumentsOutsideTheContractAreRefusedUnchecked) {
    logic.logOn();
    struct Case {
        QString current, allowance;
    };
    for (const Case& bad : {Case{QString(65, u'1'), "45:00"}, Case{"12a", "45:00"}, Case{"480759", "45:0"},
                            Case{"480759", "4500x"}, Case{"480759", "ab:cd"}}) {
        const GuardAnswer answer =
            call([&](GuardReply r) { logic.saveSettings("child", bad.current, bad.allowance, "", "", std::move(r)); });
        EXPECT_STREQ(answer.error, contract::InvalidArgumentError) << bad.current.toStdString();
    }
    EXPECT_EQ(store.row.setTime, "60:00");
    // The one too long to read spent a check, as a wrong password does; the others none.
    for (const char* text : {"1", "2"}) EXPECT_EQ(check("child", text).error, nullptr);
    EXPECT_STREQ(check("child", "3").error, contract::TooManyChecksError);
}

TEST_F(GuardLogicTest, EveryMethodOfTheContractReachesTheLogicThroughTheTableWithItsArgumentsInOrder) {
    logic.logOn();
    // Each method, with arguments of its signature, is answered.
    for (const contract::Member& member : contract::Members) {
        if (member.kind != contract::Kind::Method) continue;
        QVariantList arguments;
        for (const char type : member.in)
            arguments << (type == 's' ? QVariant(QStringLiteral("1")) : type == 'u' ? QVariant(0u) : QVariant(1));
        std::optional<GuardAnswer> answered;
        EXPECT_TRUE(callLogic(logic, "system", member.name, arguments, [&](const GuardAnswer& answer) {
            answered = answer;
        })) << member.name;
        EXPECT_TRUE(waitFor([&] { return answered.has_value(); })) << member.name << " was not answered";
    }
    // A name the contract does not have calls nothing.
    EXPECT_FALSE(callLogic(logic, "system", "Properties", {}, [](const GuardAnswer&) { ADD_FAILURE(); }));
    // The texts each where the method has them.
    const GuardAnswer checked = call(
        [&](GuardReply r) { callLogic(logic, "child", "CheckPassword", {QStringLiteral("480759")}, std::move(r)); });
    EXPECT_EQ(checked.value, QVariant(true));
    const GuardAnswer saved = call([&](GuardReply r) {
        callLogic(logic, "child", "SaveSettings",
                  {QStringLiteral("480759"), QStringLiteral("45:00"), QString(), QString()}, std::move(r));
    });
    EXPECT_EQ(saved.error, nullptr) << saved.text.toStdString();
    EXPECT_EQ(store.row.setTime, "45:00");
}

TEST_F(GuardLogicTest, AnyTextLongerThanTheContractAllowsIsRefusedUnreadAndCostsACheck) {
    logic.logOn();
    const QString huge(30 * 1000 * 1000, u',');
    const QString p = "480759";
    const std::vector<std::pair<const char*, std::function<void(GuardReply)>>> calls = {
        {"Pause", [&](GuardReply r) { logic.pause("child", huge, std::move(r)); }},
        {"SaveSettings", [&](GuardReply r) { logic.saveSettings("child", p, "45:00", p, huge, std::move(r)); }},
        {"SetAccount kind",
         [&](GuardReply r) { logic.family().setAccount("child", p, 1001, huge, "60:00", "", std::move(r)); }},
        {"SetAccount allowances",
         [&](GuardReply r) { logic.family().setAccount("child", p, 1001, "limited", huge, "", std::move(r)); }},
        {"SetAccount hours",
         [&](GuardReply r) { logic.family().setAccount("child", p, 1001, "limited", "60:00", huge, std::move(r)); }},
    };
    for (const auto& [name, method] : calls) {
        const GuardAnswer answer = call(method);
        EXPECT_STREQ(answer.error, contract::InvalidArgumentError) << name;
    }
    // Five refusals of a budget of three: the child's checks are spent, the sibling's are not.
    EXPECT_STREQ(check("child", "480759").error, contract::TooManyChecksError);
    EXPECT_EQ(check("sibling", "480759").value, QVariant(true));
    EXPECT_EQ(store.row.setTime, "60:00");
    // Exactly at the limits is read (and, here, refused for what it says).
    const QString week = "1440:00,1440:00,1440:00,1440:00,1440:00,1440:00,1440:00";
    const QString day = "00:00-01:00 02:00-03:00 04:00-05:00 06:00-07:00 08:00-09:00 10:00-11:00";
    const QString hours = QStringList(7, day).join(',');
    ASSERT_EQ(std::size_t(week.size()), contract::LongestWeekAllowances);
    ASSERT_EQ(std::size_t(hours.size()), contract::LongestWeekHours);
    EXPECT_EQ(call([&](GuardReply r) {
                  logic.family().setAccount("sibling", "", 1001, "limited", week, hours, std::move(r));
              }).error,
              std::string_view(contract::FailedError))
        << "no family here: read, and refused for that";
}

TEST_F(GuardLogicTest, OneConnectionsWaitingCallsAreCappedAndOthersAreServed) {
    logic.logOn();
    callers.late = true;  // the bus is slow to say who calls
    std::vector<GuardAnswer> answers;
    for (int i = 0; i < CallerGate::MostOutstanding + 3; ++i)
        logic.checkPassword("child", QString::number(i), [&](const GuardAnswer& a) { answers.push_back(a); });
    // Those past the cap were refused at once; the others wait.
    ASSERT_EQ(answers.size(), 3u);
    for (const GuardAnswer& refused : answers) EXPECT_STREQ(refused.error, contract::TooManyChecksError);
    std::optional<GuardAnswer> sibling;
    logic.checkPassword("sibling", "480759", [&](const GuardAnswer& a) { sibling = a; });
    EXPECT_FALSE(sibling.has_value()) << "waiting for the bus, not refused";
    callers.answerAll();
    ASSERT_TRUE(sibling.has_value());
    EXPECT_EQ(sibling->value, QVariant(true));
    EXPECT_EQ(answers.size(), std::size_t(CallerGate::MostOutstanding + 3));
    // Answered: the connection may ask again (a text it had checked: no budget spent).
    EXPECT_EQ(check("child", "0").error, nullptr);
}

TEST_F(GuardLogicTest, AuthorizeIsOnePolkitCheckAtATimePerAccountFewInAllAndRateLimited) {
    logic.logOn();
    callers.vouched = {{"child", true}, {"child-2", true}, {"sibling", true}};
    callers.accounts["child-2"] = 1001;
    std::vector<std::pair<CallerId, GuardAnswer>> answers;
    const auto authorize = [&](const CallerId& caller) {
        logic.authorize(caller, [&answers, caller](const GuardAnswer& a) { answers.emplace_back(caller, a); });
    };
    callers.silentPolkit = true;
    authorize("child");
    authorize("child-2");  // the same account, another connection: refused at once
    authorize("sibling");  // another account: waits as well
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "child-2");
    EXPECT_STREQ(answers[0].second.error, contract::TooManyChecksError);
    // In all, no more than MostAuthorizing wait at once, whoever asks.
    for (int i = 0; i < CallerGate::MostAuthorizing; ++i) {
        const CallerId other = QStringLiteral("other-%1").arg(i);
        callers.accounts[other] = 2000 + std::uint32_t(i);
        authorize(other);
    }
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a.second.error != nullptr; }),
              1 + 2)
        << "the child's second, and the two past the cap";
    callers.answerAll();
    EXPECT_EQ(
        std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a.second.value == QVariant(true); }),
        2);
    // Its own budget: a few at once, then none for a while.
    answers.clear();
    for (int i = 0; i < 3; ++i) authorize("sibling");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].second.value, QVariant(true));
    EXPECT_STREQ(answers[2].second.error, contract::TooManyChecksError);
}

TEST_F(GuardLogicTest, AnAdministratorsYesIsForOneCheck) {
    logic.logOn();
    for (const char* text : {"1", "2", "3"}) check("child", text);
    EXPECT_STREQ(check("child", "4").error, contract::TooManyChecksError);
    callers.vouched["child"] = true;
    EXPECT_EQ(call([&](GuardReply r) { logic.authorize("child", std::move(r)); }).value, QVariant(true));
    EXPECT_EQ(check("child", "5").value, QVariant(false));
    EXPECT_STREQ(check("child", "480759").error, contract::TooManyChecksError) << "the yes was spent on one check";
}

TEST_F(GuardLogicTest, SettingsSavedThroughTheLogicAndAWrongPasswordSaid) {
    logic.logOn();
    callers.parents.insert("admin");
    const auto save = [&](const char* caller, const char* current, const char* allowance) {
        return call([&](GuardReply r) { logic.saveSettings(caller, current, allowance, "", "", std::move(r)); });
    };
    // A wrong password, or none from a caller who is not the parent, changes nothing.
    for (const char* current : {"111", ""}) {
        EXPECT_EQ(save("child", current, "45:00").value.toString().toStdString(), "密码错了，再试试！") << current;
        EXPECT_EQ(store.row.setTime, "60:00");
    }
    EXPECT_EQ(save("child", "480759", "45:00").value, QVariant(QString()));
    EXPECT_EQ(store.row.setTime, "45:00");
    EXPECT_EQ(logic.allowance(), "45:00");
    // The administrator's own window is the parent's without the password.
    EXPECT_EQ(save("admin", "", "50:00").value, QVariant(QString()));
    EXPECT_EQ(store.row.setTime, "50:00");
}

TEST_F(GuardLogicTest, TheParentsSaveWithNoPasswordReachesARowNoLogOnHasRead) {
    // A guard just started, no one logged on: the row is read for the save, never saved to nothing.
    callers.parents.insert("admin");
    const GuardAnswer saved =
        call([&](GuardReply r) { logic.saveSettings("admin", "", "45:00", "111222", "111222", std::move(r)); });
    EXPECT_EQ(saved.value, QVariant(QString()));
    EXPECT_EQ(store.row.setTime, "45:00");
    EXPECT_EQ(check("child", "111222").value, QVariant(true));
    EXPECT_EQ(check("child", "480759").value, QVariant(false));
}

TEST_F(GuardLogicTest, CountsWhileASessionExistsAndStopsDurablyAtTheLastLogOut) {
    EXPECT_FALSE(logic.counting());
    std::vector<QString> shown;
    QObject::connect(&logic, &GuardLogic::changed,
                     [&](const QString& display, bool, bool, const QString&) { shown.push_back(display); });
    logic.logOn();
    EXPECT_TRUE(logic.counting());
    ASSERT_TRUE(waitFor([&] { return store.row.remaining != "60:00"; }));
    logic.lastLogOut();
    EXPECT_FALSE(logic.counting());
    const std::string left = store.row.remaining;
    EXPECT_EQ(logic.display().toStdString(), left);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().toStdString(), left);
    // Paused by the password: the count stops while sessions remain.
    logic.logOn();
    EXPECT_EQ(call([&](GuardReply r) { logic.pause("child", "480759", std::move(r)); }).value, QVariant(true));
    EXPECT_FALSE(logic.counting());
    EXPECT_TRUE(logic.startEnabled());
}

// A restarted guard charges the machine's row the seconds no guard ran while
// a session was on: only those, however long after the restart the count
// itself starts (a session locked at the restart, unlocked twenty minutes
// on, is not charged those twenty minutes: this run saw them).
struct RestartCase {
    const char* what;
    bool lockedAtTheRestart;
    qint64 unlockedAfterMs;
};
void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.what; }

class RestartChargeTest : public GuardLogicTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartChargeTest, OnlyTheSecondsNoGuardRanAreCharged) {
    constexpr qint64 LastSave = 1'800'000'000'000;
    qint64 now = LastSave + 10'000;  // down for ten seconds
    logic.countedUntil(LastSave);
    logic.wallMsecsNow = [&now] { return now; };
    const qint64 logOn = LastSave - 600'000;
    logic.sessionsNow({CountedSession{QStringLiteral("c1"), 1001, GetParam().lockedAtTheRestart, logOn}});
    EXPECT_EQ(logic.counting(), !GetParam().lockedAtTheRestart);
    now += GetParam().unlockedAfterMs;
    logic.sessionsNow({CountedSession{QStringLiteral("c1"), 1001, false, logOn}});
    ASSERT_TRUE(waitFor([&] { return store.row.remaining != "60:00"; }));
    EXPECT_EQ(store.row.remaining, "59:50");
}

INSTANTIATE_TEST_SUITE_P(Restarts, RestartChargeTest,
                         ::testing::Values(RestartCase{"on at the restart", false, 0},
                                           RestartCase{"locked at the restart, unlocked twenty minutes on", true,
                                                       20 * 60 * 1000}));

// Each power-off asked of the platform, answered as the test says.
class FakePowerOff final : public PowerOffMethod {
public:
    std::vector<std::function<void(std::optional<std::string>)>> asked;
    int sessionsEnded = 0;
    void powerOff(std::function<void(std::optional<std::string>)> done) override { asked.push_back(std::move(done)); }
    void endCountedSessions() override { ++sessionsEnded; }
    std::string refuserName() const override { return "shutdown.exe"; }
};

TEST(PowerOffRetriesTest, RefusedIsReportedOnceAskedAgainAndAfterThreeTheSessionsEnd) {
    FakePowerOff method;
    PowerOffRetries retries(method, 20, 60 * 1000);
    std::vector<std::string> reports;
    retries.onReport = [&](const std::string& text) { reports.push_back(text); };
    bool needed = true;
    retries.stillNeeded = [&] { return needed; };
    retries.launch();
    retries.launch();  // asked already: not again
    ASSERT_EQ(method.asked.size(), 1u);
    for (std::size_t refusal = 1; refusal <= 3; ++refusal) {
        method.asked.back()("退出码 1");
        ASSERT_TRUE(waitFor([&] { return method.asked.size() == refusal + 1; })) << refusal;
    }
    EXPECT_EQ(method.sessionsEnded, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("shutdown.exe：退出码 1"), std::string::npos) << reports[0];
    // Accepted: nothing more is asked while it may still happen, even when launched again.
    method.asked.back()(std::nullopt);
    retries.launch();
    EXPECT_EQ(method.asked.size(), 4u);
}

// shutdown.exe exits 0 and the child clicks Cancel on "apps are preventing
// shutdown"; logind accepts PowerOff and nothing goes down: still used up
// after the bound, it is asked again, and after three the sessions end.
TEST(PowerOffRetriesTest, AnAcceptedPowerOffThatDoesNotHappenIsAskedAgainThenTheSessionsEnd) {
    FakePowerOff method;
    PowerOffRetries retries(method, 20, 30);
    std::vector<std::string> reports;
    retries.onReport = [&](const std::string& text) { reports.push_back(text); };
    bool needed = true;
    retries.stillNeeded = [&] { return needed; };
    retries.launch();
    for (std::size_t accepted = 1; accepted <= 3; ++accepted) {
        method.asked.back()(std::nullopt);
        ASSERT_TRUE(waitFor([&] { return method.asked.size() == accepted + 1; })) << accepted;
    }
    EXPECT_EQ(method.sessionsEnded, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("接受了关机"), std::string::npos) << reports[0];
    // The time given back meanwhile (a grant): an accepted one is not asked again.
    method.asked.back()(std::nullopt);
    needed = false;
    waitFor([] { return false; }, 200);
    EXPECT_EQ(method.asked.size(), 4u);
}

TEST(PowerOffRetriesTest, NoRetryOnceTheTimeIsNoLongerUsedUp) {
    FakePowerOff method;
    PowerOffRetries retries(method, 20, 20);
    bool needed = true;
    retries.stillNeeded = [&] { return needed; };
    retries.launch();
    needed = false;
    method.asked.back()("refused");
    // Past several retry intervals, nothing was asked again.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(method.asked.size(), 1u);
}

// Stopped and started again and again (a session that comes and goes, a
// screen locked and unlocked), the tick still counts every second it ran:
// none is given back by restarting the second each time.
TEST(PacedTickTest, PartsOfASecondAddUpAcrossStops) {
    int ticks = 0;
    PacedTick tick([&] { ++ticks; });
    QElapsedTimer ran;
    qint64 runningMs = 0;
    for (int round = 0; round < 12; ++round) {
        ran.start();
        tick.start();
        waitFor([] { return false; }, 400);
        tick.stop();
        runningMs += ran.elapsed();
    }
    // Each run was shorter than a second; together they are several.
    EXPECT_GE(ticks, int(runningMs / 1000) - 1) << runningMs << " ms";
    EXPECT_LE(ticks, int(runningMs / 1000) + 1) << runningMs << " ms";
    EXPECT_GE(ticks, 3);
}

TEST(PacedTickTest, SecondsOwedAreTickedAtOnceWhetherStoppedOrTicking) {
    int ticks = 0;
    PacedTick tick([&] { ++ticks; });
    tick.owe(5);
    EXPECT_EQ(ticks, 0) << "owed while stopped: nothing ticks until it starts";
    // Ticked within the call, before the loop runs anything else: a guard
    // killed right after loses none of them.
    tick.start();
    EXPECT_EQ(ticks, 5) << "the owed seconds come with the start";
    const int before = ticks;
    tick.owe(3);
    EXPECT_EQ(ticks, before + 3);
    // And the pace goes on from there.
    ASSERT_TRUE(waitFor([&] { return ticks > before + 3; }, 2000));
    EXPECT_LT(ticks, before + 6);
    tick.stop();
    // Never more than an hour at once, however much is owed.
    PacedTick bounded([&] { ++ticks; });
    ticks = 0;
    bounded.owe(PacedTick::MostAtOnce);
    bounded.owe(PacedTick::MostAtOnce);
    bounded.start();
    EXPECT_EQ(ticks, PacedTick::MostAtOnce);
    bounded.stop();
    EXPECT_LE(ticks, PacedTick::MostAtOnce + 1);
}

// A tick that sleeps until its next due second ticks the seconds before it
// at once when it wakes, or when asked to catch up, and none is lost by a
// stop in between: in all, one a second of the monotonic clock.
TEST(PacedTickTest, ASleepingTickCountsEverySecondItSleptThroughWhenDueOrAsked) {
    int ticks = 0;
    int atFirstWake = 0;
    qint64 firstWakeMs = 0;
    QElapsedTimer running;
    PacedTick tick([&] { ++ticks; });
    tick.dueIn = [] { return 3; };
    tick.afterBurst = [&] {
        if (atFirstWake == 0) atFirstWake = ticks, firstWakeMs = running.elapsed();
    };
    running.start();
    tick.start();
    ASSERT_TRUE(waitFor([&] { return atFirstWake > 0; }, 10000));
    EXPECT_GE(atFirstWake, 3) << "it slept through two seconds and ticked them with the third";
    EXPECT_GE(firstWakeMs, 3000 - PacedTick::EarlyMs);
    // Asked between wake-ups: the seconds wholly past, no more.
    ASSERT_TRUE(waitFor([&] { return tick.owed() >= 1; }, 3000));
    const int beforeAsked = ticks;
    const int owed = tick.owed();
    tick.catchUp();
    EXPECT_GE(ticks - beforeAsked, owed);
    EXPECT_EQ(tick.owed(), 0);
    // Stopped with seconds owed: the next start ticks them.
    ASSERT_TRUE(waitFor([&] { return tick.owed() >= 1; }, 3000));
    tick.stop();
    const int stoppedAt = ticks;
    qint64 stoppedMs = running.elapsed();
    waitFor([] { return false; }, 300);
    tick.start();
    EXPECT_GE(ticks, stoppedAt + 1) << "the seconds owed at the stop come with the start";
    stoppedMs = running.elapsed() - stoppedMs;
    tick.catchUp();
    tick.stop();
    const qint64 countedMs = running.elapsed() - stoppedMs;
    EXPECT_GE(ticks, int(countedMs / 1000) - 1) << countedMs << " ms";
    EXPECT_LE(ticks, int(countedMs / 1000) + 1) << countedMs << " ms";
}

// The guard's day on Windows keeps the zone it started in: a zone moved east
// across midnight gives no new day, one moved west no day back.
TEST(ZoneKeptClockTest, AChangeOfTheSystemZoneMovesNeitherTheDayNorMidnight) {
    QDateTime utc(QDate(2026, 12, 17), QTime(15, 30), Qt::UTC);  // 23:30 in Shanghai, 16:30 in Berlin
    const QByteArray started = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    ZoneKeptClock clock(QTimeZone("Asia/Shanghai"), [&] { return utc; });
    const std::string today = clock.todayText();
    EXPECT_EQ(clock.msecsUntilTomorrow(), 30 * 60 * 1000);
    for (const char* zone : {"Pacific/Kiritimati", "America/Los_Angeles"}) {
        qputenv("TZ", zone);
        EXPECT_EQ(clock.todayText(), today) << zone;
        EXPECT_EQ(clock.msecsUntilTomorrow(), 30 * 60 * 1000) << zone;
    }
    // Its own midnight still comes.
    utc = utc.addSecs(31 * 60);
    EXPECT_NE(clock.todayText(), today);
    EXPECT_GT(clock.dayNumber(clock.todayText()).value_or(0), clock.dayNumber(today).value_or(0));
    if (started.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", started);
}

// The zone stored at install is the day's after a restart, whatever zone the
// system was moved to in between: the same day, the same allowed hours.
TEST(ZoneKeptClockTest, TheStoredZoneGivesTheSameDayAfterARestartInAnotherZone) {
    const QDateTime utc(QDate(2026, 12, 17), QTime(15, 30), Qt::UTC);  // 23:30 in Shanghai
    const QByteArray started = qgetenv("TZ");
    std::string day;
    WallTime wall{};
    for (const char* system : {"Asia/Shanghai", "Pacific/Kiritimati"}) {
        qputenv("TZ", system);
        const auto zone = zoneNamed("China Standard Time");
        ASSERT_TRUE(zone.has_value());
        ZoneKeptClock restarted(*zone, [&] { return utc; });
        if (day.empty()) {
            day = restarted.todayText();
            wall = restarted.now();
        }
        EXPECT_EQ(restarted.todayText(), day) << system;
        const WallTime now = restarted.now();
        EXPECT_EQ(std::tuple(now.date, now.weekday, now.second), std::tuple(wall.date, wall.weekday, wall.second))
            << system;
    }
    if (started.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", started);
}

TEST(KeptZoneTest, NamesAndDifferences) {
    EXPECT_EQ(zoneNamed("China Standard Time").value_or(QTimeZone()).id(), QByteArray("Asia/Shanghai"));
    EXPECT_EQ(zoneNamed("Europe/Berlin").value_or(QTimeZone()).id(), QByteArray("Europe/Berlin"));
    EXPECT_FALSE(zoneNamed("Atlantis Standard Time").has_value());
    EXPECT_FALSE(zoneNamed("").has_value());
    const QTimeZone shanghai("Asia/Shanghai");
    EXPECT_TRUE(zoneDifference(shanghai, shanghai).isEmpty());
    // Another name of the same Windows zone is no difference.
    EXPECT_TRUE(zoneDifference(shanghai, QTimeZone("Asia/Hong_Kong")).isEmpty());
    const QString moved = zoneDifference(shanghai, QTimeZone("Pacific/Kiritimati"));
    EXPECT_TRUE(moved.contains(QLatin1String("China Standard Time"))) << moved.toStdString();
    EXPECT_TRUE(moved.contains(QLatin1String("Line Islands Standard Time"))) << moved.toStdString();
    EXPECT_TRUE(moved.contains(QString::fromUtf8("安装程序"))) << moved.toStdString();
}

}  // namespace
}  // namespace vespra

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
