// SPDX-License-Identifier: GPL-3.0-or-later
#include "allowance_engine.h"

#include <array>

#include "engine_control.h"
#include "settings_change.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "fake_view.h"
#include "password.h"
#include "sqlcipher_store.h"
#include "sqlite_db.h"
#include "store_fixture.h"

namespace vespra::test {
namespace {

// An engine on a store of its own holding one row, for a table of cases.
struct EngineOnStore {
    // The body runs after every member is built, so the store object exists before its file does;
    // the file is needed by FormCreate, which each test calls itself. The folder is declared first
    // because the store and the engine take paths in it, and it is therefore destroyed last, after
    // the store has let go of its file.
    explicit EngineOnStore(const SettingsRow& row) { makeStore(folder / "set.db", row); }
    TempFolder folder;
    SqlCipherStore store{folder / "set.db", TestKey};
    FakeClock clock;
    FakeAutostart autostart;
    FakeShutdown shutdown;
    FakeView view;
    SodiumPasswords passwords;
    AllowanceEngine engine{store, passwords, clock, autostart, shutdown, view, folder / "vespra"};
};

// One engine with its fakes and a store file in a temporary folder. The engine works on these very
// objects: a test changes clock.today or autostart.failing and the next call sees it, and what the
// engine shows is read back from view.
class EngineTest : public ::testing::Test {
protected:
    // Writes the row and then runs the start-up. Tests that need a lock, a second engine or a
    // failing start-up call makeStore and FormCreate separately.
    void start(const SettingsRow& row) {
        makeStore(folder / "set.db", row);
        engine.FormCreate();
    }
    // Reads the file again on each call, so a test sees what was really written and not what the
    // engine holds in memory.
    SettingsRow stored() { return readStore(folder / "set.db").at(0); }

    TempFolder folder;
    SqlCipherStore store{folder / "set.db", TestKey};
    SodiumPasswords passwords;
    FakeClock clock;
    FakeAutostart autostart;
    FakeShutdown shutdown;
    FakeView view;
    AllowanceEngine engine{store, passwords, clock, autostart, shutdown, view, folder / "vespra"};
};

TEST_F(EngineTest, NewDayGivesTheFullAllowanceBackAndWritesTheDate) {
    // The fake clock stands at 2026/12/15, so this row is from yesterday and its 03:10 is dropped
    // for the full 45:00.
    start({"2026/12/14", "45:00", "03:10", "480759"});
    EXPECT_EQ(view.display, "45:00");
    EXPECT_TRUE(view.tick);
    EXPECT_TRUE(view.startEnabled);
    EXPECT_TRUE(view.styled);
    EXPECT_EQ(engine.CountMinutes, 45);
    EXPECT_EQ(engine.CountSeconds, 0);
    const SettingsRow row = stored();
    EXPECT_EQ(row.date, "2026/12/15");
    EXPECT_EQ(row.remaining, "45:00");
    EXPECT_EQ(row.setTime, "45:00");
    // The cached date is the one read, not the one written.
    EXPECT_EQ(engine.CachedDate, "2026/12/14");
    EXPECT_EQ(autostart.written, std::vector<std::filesystem::path>{folder / "vespra"});
    // Start-up also moves the process's working directory to the folder of the executable path the
    // engine was given.
    EXPECT_EQ(std::filesystem::current_path(), folder.path());
}

TEST_F(EngineTest, SameDayGoesOnFromTheStoredTime) {
    start({"2026/12/15", "45:00", "03:10", "480759"});
    EXPECT_EQ(view.display, "03:10");
    EXPECT_EQ(stored().remaining, "03:10");
    EXPECT_TRUE(view.tick);
}

TEST_F(EngineTest, SameDayUsedUpStartsOnZeroAndShutsDownOnTheFirstTick) {
    // With nothing left the tick must still run, since the shutdown is launched from Timer2Timer
    // and not from the start-up.
    start({"2026/12/15", "45:00", "00:00", "480759"});
    EXPECT_FALSE(view.startEnabled);
    EXPECT_TRUE(view.tick);
    engine.Timer2Timer();
    EXPECT_EQ(shutdown.launches, 1);
    EXPECT_FALSE(view.tick);
    EXPECT_FALSE(view.startEnabled);
}

// The real store, with a record of which saves were asked to be durable.
class DurabilityRecorder final : public SettingsStore {
public:
    explicit DurabilityRecorder(SettingsStore& store) : store_(store) {}
    std::vector<std::string> durable;  // the remaining times saved durably, and "flush"
    SettingsRow readRow() override { return store_.readRow(); }
    std::string lastReadWarning() const override { return store_.lastReadWarning(); }
    void resetDay(const std::string& today, const std::string& setTime) override { store_.resetDay(today, setTime); }
    // Recorded after the real save has returned, so a save that throws is not listed as durable.
    void saveRemaining(const std::string& remaining, const std::string& setTime, bool isDurable) override {
        store_.saveRemaining(remaining, setTime, isDurable);
        if (isDurable) durable.push_back(remaining);
    }
    void saveAllowance(const std::string& a, const std::string& s) override { store_.saveAllowance(a, s); }
    void savePassword(const std::string& p, const std::string& a) override { store_.savePassword(p, a); }
    void saveAllowanceAndPassword(const std::string& a, const std::string& s, const std::string& p) override {
        store_.saveAllowanceAndPassword(a, s, p);
    }
    void flush() override {
        store_.flush();
        durable.push_back("flush");
    }

private:
    SettingsStore& store_;
};

TEST_F(EngineTest, EveryThirtiethSaveAndTheSaveOfZeroAreDurable) {
    // From 65 seconds, the 30th save leaves 00:35 and the 60th 00:05; the 65th is durable because
    // it is zero. The 66th tick launches the shutdown and adds no durable save.
    makeStore(folder / "set.db", {"2026/12/15", "45:00", "01:05", "480759"});
    DurabilityRecorder recorder(store);
    // A second engine that saves through the recorder; the fixture's own engine is bound to the
    // plain store and is not started here.
    AllowanceEngine counted{recorder, passwords, clock, autostart, shutdown, view, folder / "vespra"};
    counted.FormCreate();
    for (int tick = 0; tick < 66; ++tick) counted.Timer2Timer();  // to "00:00" and the shutdown
    EXPECT_EQ(recorder.durable, (std::vector<std::string>{"00:35", "00:05", "00:00"}));
    counted.flushStore();
    EXPECT_EQ(recorder.durable.back(), "flush");
    EXPECT_EQ(stored().remaining, "00:00");
}

TEST_F(EngineTest, ShutdownComesOnceOneTickAfterZero) {
    start({"2026/12/15", "60:00", "00:02", "480759"});
    int ticks = 0;
    // 00:02 goes to 00:01, then 00:00, and the third tick launches the shutdown and turns the tick
    // off, which ends the loop. The bound of 10 keeps a tick that stays on from hanging the test.
    while (view.tick && ticks < 10) {
        engine.Timer2Timer();
        ++ticks;
        if (ticks == 2) {
            EXPECT_EQ(shutdown.launches, 0);
        }
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(shutdown.launches, 1);
    EXPECT_EQ(stored().remaining, "00:00");
}

// Holds a write transaction on the store from a second connection, as another program would.
class StoreLock {
public:
    // SQLCipher needs the key before the first statement that touches the file, so it is set
    // before the transaction begins.
    explicit StoreLock(const std::filesystem::path& file) : db_(file, false) {
        db_.key(TestKey);
        db_.exec("BEGIN EXCLUSIVE");
    }
    // Calls sqlite3_exec directly and ignores its result, so nothing is thrown from the
    // destructor. The body runs before db_ is destroyed, so the connection is still open for the
    // rollback.
    ~StoreLock() { sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    SqliteDb db_;
};

TEST_F(EngineTest, FailingSaveIsReportedOncePerRunAndStillShowsTheWindowAtOneMinute) {
    start({"2026/12/15", "60:00", "01:03", "480759"});
    {
        // The inner block sets how long the store is locked: three ticks fail in it, and leaving
        // it rolls the transaction back.
        StoreLock lock(folder / "set.db");
        engine.Timer2Timer();  // 01:02
        EXPECT_EQ(view.display, "01:02");
        EXPECT_EQ(view.hint, "距离关机还有：01:02");
        ASSERT_EQ(view.reports.size(), 1u);
        EXPECT_NE(view.reports[0].find("set.db"), std::string::npos);
        EXPECT_NE(view.reports[0].find("占用"), std::string::npos);
        engine.Timer2Timer();  // 01:01
        EXPECT_EQ(view.shownNormal, 0);
        engine.Timer2Timer();  // 01:00: not saved, and the window comes back all the same
        EXPECT_EQ(view.shownNormal, 1);
        EXPECT_EQ(view.reports.size(), 1u);
        EXPECT_TRUE(view.tick);
    }
    // None of the three failed saves reached the file. Each save writes the whole count and not a
    // difference, so the next good one goes straight from 01:03 to 00:59.
    EXPECT_EQ(stored().remaining, "01:03");
    engine.Timer2Timer();  // 00:59, saved again
    EXPECT_EQ(stored().remaining, "00:59");
    EXPECT_EQ(view.reports.size(), 1u);
    {
        // The good save at 00:59 ended the first run of failures, so this failure is reported
        // again.
        StoreLock lock(folder / "set.db");
        engine.Timer2Timer();
        EXPECT_EQ(view.reports.size(), 2u);  // a new run of failures
    }
}

TEST_F(EngineTest, ANewDayThatCannotBeWrittenCountsFromTheAllowanceAndWritesItLater) {
    makeStore(folder / "set.db", {"2026/12/14", "45:00", "03:10", "480759"});
    store.readRow();  // opened: the journal is now a WAL, which another writer's lock does not close to readers
    {
        StoreLock lock(folder / "set.db");
        // The row can be read but the reset cannot be written, so the engine counts from 45:00 in
        // memory and keeps the reset pending. The later ticks try it again; until one succeeds,
        // the file holds yesterday's date.
        engine.FormCreate();
        EXPECT_EQ(view.display, "45:00");
        EXPECT_TRUE(view.tick);
        ASSERT_EQ(view.reports.size(), 1u);
        EXPECT_NE(view.reports[0].find("占用"), std::string::npos);
        engine.Timer2Timer();  // 44:59, the reset tried again and refused, not reported again
        EXPECT_EQ(view.display, "44:59");
        EXPECT_EQ(view.reports.size(), 1u);
    }
    EXPECT_EQ(stored().date, "2026/12/14");
    engine.Timer2Timer();  // the store takes writes again: today's date and the count
    const SettingsRow row = stored();
    EXPECT_EQ(row.date, "2026/12/15");
    EXPECT_EQ(row.remaining, "44:58");
    // A restart the same day goes on from there, not from the allowance.
    AllowanceEngine again{store, passwords, clock, autostart, shutdown, view, folder / "vespra"};
    // The second engine shares the store and the view, so the display checked next is the one it
    // set: 45:00 less two ticks.
    again.FormCreate();
    EXPECT_EQ(view.display, "44:58");
}

TEST_F(EngineTest, APasswordNeverReadMatchesNothing) {
    // The set time is unreadable, so start-up throws before the password counts. The stored
    // password is empty on purpose: an engine that simply compared with an empty default would
    // accept "".
    makeStore(folder / "set.db", {"2026/12/15", "ab:cd", "10:00", ""});
    EXPECT_THROW(engine.FormCreate(), VespraError);
    EXPECT_FALSE(engine.passwordMatches(""));
    EXPECT_FALSE(engine.Button2Click(""));
    EXPECT_FALSE(engine.passwordMatches("480759"));
    // Once a start-up has read the row, its password (here empty) counts.
    {
        // Mends the set time through a connection of its own, closed at the end of the block
        // before the engine reads the row again.
        SqliteDb mend(folder / "set.db", false);
        mend.key(TestKey);
        mend.exec("update 设置 set 设置时间='45:00'");
    }
    engine.FormCreate();
    EXPECT_TRUE(engine.passwordMatches(""));
}

TEST_F(EngineTest, AutostartFailureDoesNotStopTheCountdownAndIsReportedOnce) {
    autostart.failing = true;
    start({"2026/12/14", "45:00", "03:10", "480759"});
    EXPECT_TRUE(view.tick);
    EXPECT_EQ(view.display, "45:00");
    ASSERT_EQ(view.reports.size(), 1u);
    // The second start-up fails to write the entry again, but the engine remembers having reported
    // it.
    engine.FormCreate();
    EXPECT_EQ(view.reports.size(), 1u);
}

TEST_F(EngineTest, ASecondRowIsReportedOnceAndTheFirstIsUsed) {
    // Both rows bear today's date and differ in their times, so the display shows which one was
    // taken. The tick below must then save to that row alone: the first goes to 09:59 while the
    // second stays at 30:00.
    makeStore(folder / "set.db", {{"2026/12/15", "45:00", "10:00", "1"}, {"2026/12/15", "30:00", "30:00", "2"}});
    engine.FormCreate();
    engine.FormCreate();
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_NE(view.reports[0].find("不止一行"), std::string::npos);
    EXPECT_EQ(view.display, "10:00");
    EXPECT_TRUE(view.tick);
    engine.Timer2Timer();
    const auto rows = readStore(folder / "set.db");
    EXPECT_EQ(rows.at(0).remaining, "09:59");
    EXPECT_EQ(rows.at(1).remaining, "30:00");
}

TEST_F(EngineTest, MissingStoreLeavesTheCountdownStopped) {
    // Opening must not create the file: an empty store left behind would look like an existing one
    // at the next start-up.
    EXPECT_THROW(engine.FormCreate(), VespraError);
    EXPECT_FALSE(view.tick);
    EXPECT_FALSE(view.startEnabled);
    EXPECT_EQ(view.display, "00:00");
    EXPECT_FALSE(std::filesystem::exists(folder / "set.db"));
}

TEST(EngineGarbage, TextThatIsNotATimeIsRefusedWithoutCountingOrShuttingDown) {
    const std::string longText(5000, '9');
    for (const std::string& bad : {std::string(), std::string("9:5"), std::string("ab:cd"), std::string("999:99"),
                                   std::string("00-00"), longText}) {
        for (bool inSetTime : {true, false}) {
            SCOPED_TRACE(bad.substr(0, 10) + (inSetTime ? " in 设置时间" : " in 剩余时间"));
            // The bad text goes into one column at a time with a good time in the other, so the
            // error must name the right column. The date is today's, so the remaining time is used
            // and not replaced by a reset.
            EngineOnStore e({"2026/12/15", inSetTime ? bad : "45:00", inSetTime ? "10:00" : bad, "1"});
            // Binds by position, so the names must follow the order in which EngineOnStore
            // declares its members.
            auto& [folder, store, clock, autostart, shutdown, view, passwords, engine] = e;
            try {
                engine.FormCreate();
                // Records the failure without leaving the test, so the checks after the try block
                // still run for this case.
                ADD_FAILURE() << "accepted";
            } catch (const VespraError& error) {
                EXPECT_NE(std::string(error.what()).find(inSetTime ? "设置时间" : "剩余时间"), std::string::npos)
                    << error.what();
                // The 5000-digit text must not be quoted in full in the message.
                EXPECT_LT(std::string(error.what()).size(), 400u);
            }
            EXPECT_FALSE(view.tick);
            EXPECT_EQ(view.display, "00:00");
            EXPECT_EQ(shutdown.launches, 0);
            EXPECT_EQ(readStore(folder / "set.db").at(0).remaining, inSetTime ? "10:00" : bad);
        }
    }
}

TEST_F(EngineTest, TheWallClockIsReadOnlyAtStartUp) {
    start({"2026/12/15", "45:00", "10:00", "480759"});
    // Ticks count down and save without asking the date, so a clock changed while running neither
    // resets the count nor alters the stored day. A caller learns of midnight through newDayBegun.
    clock.today = "2026/12/16";  // midnight passes, or the clock is set forward
    engine.Timer2Timer();
    engine.Timer2Timer();
    EXPECT_EQ(stored().remaining, "09:58");
    EXPECT_EQ(stored().date, "2026/12/15");
    clock.today = "2020/01/01";  // or set back
    engine.Timer2Timer();
    EXPECT_EQ(stored().remaining, "09:57");
}

// The stored day against today (2026/12/15): only a later day, or one so far
// ahead that the clock was wrong when it was written, gives the allowance back.
TEST(EngineDailyReset, ADayIsComparedAsADateNotAsText) {
    struct Case {
        const char* stored;
        bool reset;
    };
    const Case cases[] = {
        {"2026/12/15", false},  // today
        {"2026/12/14", true},   // yesterday
        {"2025/12/15", true},   // a year ago
        {"2026/12/16", false},  // the clock stepped back across midnight
        {"2026/12/17", true},   // two days ahead: the clock was wrong then
        {"2030/01/01", true},
        {"2026/1/2", true},  // not today's format: an old text
        {"", true},
        {"garbage", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The allowance and the remaining time differ, so the display alone tells whether the day
        // was reset.
        EngineOnStore e({c.stored, "45:00", "03:10", "1"});
        e.engine.FormCreate();
        EXPECT_EQ(e.view.display, c.reset ? "45:00" : "03:10");
        // Without a reset the stored date stays, even when it is a day ahead of the clock; writing
        // today's over it would make the next day look new again.
        EXPECT_EQ(readStore(e.folder / "set.db").at(0).date, c.reset ? "2026/12/15" : c.stored);
    }
}

TEST_F(EngineTest, StartUpsWithTheClockSteppedBackGiveNoDayBack) {
    start({"2026/12/15", "45:00", "10:00", "480759"});
    engine.Timer2Timer();
    // The stored day is now one ahead of the clock, which counts as the same day. If these
    // start-ups wrote 2026/12/14, the return to 2026/12/15 would be a new day and give 45:00 back.
    clock.today = "2026/12/14";
    for (int i = 0; i < 3; ++i) engine.FormCreate();  // log-ons, each a start-up
    EXPECT_EQ(view.display, "09:59");
    EXPECT_EQ(stored().date, "2026/12/15");
    clock.today = "2026/12/15";
    engine.FormCreate();
    EXPECT_EQ(view.display, "09:59");
}

TEST_F(EngineTest, MidnightIsANewDayOnlyOnceAndOnlyForward) {
    EXPECT_FALSE(engine.newDayBegun());  // nothing counted yet
    start({"2026/12/15", "45:00", "10:00", "480759"});
    EXPECT_FALSE(engine.newDayBegun());
    clock.today = "2026/12/14";
    EXPECT_FALSE(engine.newDayBegun());
    clock.today = "2026/12/16";
    EXPECT_TRUE(engine.newDayBegun());
    // newDayBegun reports the change; the new allowance comes with this start-up, after which the
    // day is no longer new.
    engine.FormCreate();
    EXPECT_FALSE(engine.newDayBegun());
    EXPECT_EQ(view.display, "45:00");
}

TEST_F(EngineTest, HashedPasswordIsVerifiedNotCompared) {
    const std::string hash = hashPassword("2468");
    start({"2026/12/15", "45:00", "10:00", hash});
    // The stored hash typed as a password is refused: it is what an entry is checked against, not
    // an entry that matches.
    EXPECT_FALSE(engine.Button2Click(hash));
    EXPECT_FALSE(engine.Button2Click(""));
    EXPECT_TRUE(engine.Button2Click("2468"));
    // Already paused: the hint is set again and the tick stays off.
    view.hint.clear();
    EXPECT_TRUE(engine.Button2Click("2468"));
    EXPECT_EQ(view.hint, "钟卫已暂停");
    EXPECT_FALSE(view.tick);
}

TEST_F(EngineTest, SavedSettingsRestartAPausedCountdownFromTheNewAllowance) {
    start({"2026/12/15", "45:00", "10:00", "480759"});
    // Pauses the countdown first, so the tick found on after the save was turned on by
    // saveSettings. The old password is stored as plain text and accepted as such; the new one is
    // stored hashed.
    engine.Button2Click("480759");
    engine.saveSettings("30:15", std::string("1357"));
    EXPECT_EQ(view.display, "30:15");
    EXPECT_TRUE(view.tick);
    const SettingsRow row = stored();
    EXPECT_EQ(row.setTime, "30:15");
    EXPECT_EQ(row.remaining, "30:15");
    EXPECT_TRUE(passwordMatches(row.password, "1357"));
    EXPECT_NE(row.password, "1357");
    // The running engine takes the new password at once, without another start-up. The accepted
    // 1357 pauses the countdown again, so Button1Click has to start it before the tick counts to
    // 30:14.
    EXPECT_FALSE(engine.Button2Click("480759"));
    EXPECT_TRUE(engine.Button2Click("1357"));
    engine.Button1Click();
    engine.Timer2Timer();
    EXPECT_EQ(stored().remaining, "30:14");
}

TEST_F(EngineTest, AllowanceAloneKeepsThePassword) {
    start({"2026/12/15", "45:00", "10:00", "480759"});
    // nullopt leaves the password column as it stands, here still plain text, and does not hash it
    // in passing.
    engine.saveSettings("20:00", std::nullopt);
    EXPECT_EQ(stored().password, "480759");
    EXPECT_EQ(stored().setTime, "20:00");
}

TEST_F(EngineTest, ExtraTimeIsAddedAndSavedForTodayOnly) {
    start({"2026/12/15", "45:00", "03:10", "480759"});
    engine.grantExtra(10 * 60);
    EXPECT_EQ(view.display, "13:10");
    EXPECT_EQ(stored().remaining, "13:10");
    EXPECT_EQ(stored().setTime, "45:00") << "the allowance stays";
    // 13:10 and 99 minutes would make 112:10, which is cut to 99:59, the most that two digits of
    // minutes can show.
    engine.grantExtra(99 * 60);
    EXPECT_EQ(view.display, "99:59") << "never past what the display can show";
    clock.today = "2026/12/16";
    engine.FormCreate();
    EXPECT_EQ(view.display, "45:00") << "gone at the next daily reset";
}

TEST_F(EngineTest, ExtraTimeAfterTheEndCountsAgain) {
    start({"2026/12/15", "45:00", "00:00", "480759"});
    // At zero this tick launches the shutdown and stops the countdown. The extra time must
    // therefore turn the tick and the start button back on, not just raise the count.
    engine.Timer2Timer();
    ASSERT_FALSE(view.tick);
    engine.grantExtra(5 * 60);
    EXPECT_EQ(view.display, "05:00");
    EXPECT_TRUE(view.tick);
    EXPECT_TRUE(view.startEnabled);
    engine.Timer2Timer();
    EXPECT_EQ(view.display, "04:59");
}

}  // namespace
}  // namespace vespra::test

namespace vespra::test {
namespace {

// What a caller of the guard may send without the dialog: every rule is
// checked again, the current password first, before anything is written.
TEST_F(EngineTest, ControlRefusesASaveThatBreaksARuleAndWritesNothing) {
    start({"2026/12/15", "45:00", "10:00", hashPassword("2468")});
    EngineControl control(engine);
    // Each entry holds the current password, the new allowance, and the new password typed twice,
    // followed by the message expected. The wrong passwords come with a good allowance, and the
    // other entries carry the right password, so each reaches the rule it is meant to break.
    const std::pair<std::array<const char*, 4>, const char*> refused[] = {
        {{"1357", "30:00", "", ""}, WrongPasswordMessage},     {{"", "30:00", "", ""}, WrongPasswordMessage},
        {{"2468", "19:59", "", ""}, AllowanceTooSmallMessage}, {{"2468", "3 :00", "", ""}, AllowanceIncompleteMessage},
        {{"2468", "30:00", "1", "2"}, PasswordsDifferMessage},
    };
    // Taken once before the loop, so a write by any refused save would also show in the cases
    // after it.
    const SettingsRow before = stored();
    for (const auto& [args, message] : refused) {
        SCOPED_TRACE(std::string(args[0]) + " " + args[1]);
        EXPECT_EQ(control.saveSettings(args[0], args[1], args[2], args[3]), message);
        const SettingsRow after = stored();
        EXPECT_EQ(after.setTime, before.setTime);
        EXPECT_EQ(after.password, before.password);
    }
    // An empty text means the save was accepted. The new password and allowance are then in force
    // in the same engine, as the control's answers below show.
    EXPECT_EQ(control.saveSettings("2468", "30:00", "1", "1"), "");
    EXPECT_EQ(stored().setTime, "30:00");
    EXPECT_TRUE(control.unlocks("1"));
    EXPECT_EQ(control.allowance(), "30:00");
}

}  // namespace
}  // namespace vespra::test
