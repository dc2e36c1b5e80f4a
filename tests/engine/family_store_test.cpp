// SPDX-License-Identifier: GPL-3.0-or-later
// The family's tables on a real SQLCipher file: made by the first save only,
// read back as written, each save whole or not at all.
#include <gtest/gtest.h>

#include <cstring>

#include "sqlite_db.h"

#include "sqlcipher_store.h"
#include "store_fixture.h"
#include "vespra_error.h"

namespace vespra {
namespace {

using test::TempFolder;

AccountRecord child(std::uint32_t account, const std::string& name) {
    AccountRecord record;
    record.account = account;
    record.name = name;
    record.schedule.allowance = *parseWeekAllowances("60:00,60:00,60:00,60:00,60:00,120:00,120:00");
    record.schedule.hours = *parseWeekHours("07:00-20:30");
    record.date = "2026-12-17";
    record.remaining = 1234;
    return record;
}

// Runs SQL on the store as another program would; the first column of the last row.
std::string sqlOn(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.string().c_str(), &db);
    sqlite3_key(db, test::TestKey, int(std::strlen(test::TestKey)));
    std::string last;
    char* fault = nullptr;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &last, &fault);
    const std::string failure = fault ? fault : "";
    sqlite3_free(fault);
    sqlite3_close(db);
    if (!failure.empty()) ADD_FAILURE() << sql << ": " << failure;
    return last;
}

int tablesIn(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.string().c_str(), &db);
    sqlite3_key(db, test::TestKey, int(std::strlen(test::TestKey)));
    int count = -1;
    sqlite3_exec(
        db, "select count(*) from sqlite_master where type='table'",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = std::atoi(values[0]);
            return 0;
        },
        &count, nullptr);
    sqlite3_close(db);
    return count;
}

TEST(FamilyStore, AStoreWithoutTheTablesReadsAsNoAccountAndIsLeftAsItWas) {
    TempFolder folder;
    const auto file = folder / "set.db";
    test::makeStore(file, SettingsRow{"2026-12-17", "60:00", "42:00", "480759"});
    SqlCipherStore store(file, test::TestKey);
    EXPECT_TRUE(store.readAccounts().empty());
    EXPECT_TRUE(store.useSince(1001, "2026-01-01").empty());
    store.forgetUseBefore("2026-01-01");
    store.saveCounts({}, {}, true);
    EXPECT_EQ(store.readRow().remaining, "42:00");
    EXPECT_EQ(tablesIn(file), 1) << "only 设置";
}

TEST(FamilyStore, AccountsCountsAndUseAreReadBackAsWritten) {
    TempFolder folder;
    const auto file = folder / "set.db";
    test::makeStore(file, SettingsRow{"2026-12-17", "60:00", "42:00", "480759"});
    SqlCipherStore store(file, test::TestKey);
    AccountRecord anna = child(1001, "anna"), ben = child(1002, "ben's \"PC\"");
    AccountRecord parent = child(1000, "pat");
    parent.kind = AccountKind::Exempt;
    store.saveAccounts({anna, ben, parent}, {});
    anna.remaining = 1000;
    anna.extra = 300;
    store.saveCounts({anna}, {{1001, "2026-12-16", 3600, 3600}, {1001, "2026-12-17", 534, 3900}}, false);
    store.saveAccounts({}, {1002});

    SqlCipherStore reopened(file, test::TestKey);
    const auto accounts = reopened.readAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0], parent);
    EXPECT_EQ(accounts[1], anna);
    const auto use = reopened.useSince(1001, "2026-12-17");
    ASSERT_EQ(use.size(), 1u);
    EXPECT_EQ(use[0], (DayUse{1001, "2026-12-17", 534, 3900}));
    reopened.forgetUseBefore("2026-12-17");
    EXPECT_EQ(reopened.useSince(1001, "2000-01-01").size(), 1u);
    EXPECT_EQ(reopened.readRow().remaining, "42:00") << "table 设置 untouched";
}

// Versions before several stretches a day made table 账户 without 各时段,
// read 允许时段 with exactly one stretch a day, and save rows naming their
// own columns: a store either version left is read by the other.
TEST(FamilyStore, AStoreOfAVersionBeforeSeveralStretchesADayIsReadAndStaysReadableByIt) {
    TempFolder folder;
    const auto file = folder / "set.db";
    test::makeStore(file, SettingsRow{"2026-12-17", "60:00", "42:00", "480759"});
    const std::string earlierInsert =
        "insert or replace into 账户 (账户, 名称, 类别, 每日时间, 允许时段, 日期, 剩余秒数, 额外秒数) values "
        "(1001, 'anna', 'limited', '60:00,60:00,60:00,60:00,60:00,120:00,120:00', "
        "'07:00-20:30,07:00-20:30,07:00-20:30,07:00-20:30,07:00-20:30,07:00-20:30,07:00-20:30', "
        "'2026-12-17', 1234, 0)";
    sqlOn(file,
          "create table 账户 (账户 integer primary key, 名称 text not null, 类别 text not null, "
          "每日时间 text not null, 允许时段 text not null, 日期 text not null, 剩余秒数 integer not null, "
          "额外秒数 integer not null); create table 使用时间 (账户 integer not null, 日期 text not null, "
          "秒数 integer not null, 额度秒数 integer not null, primary key (账户, 日期)); " +
              earlierInsert);
    {
        SqlCipherStore store(file, test::TestKey);
        ASSERT_EQ(store.readAccounts(), std::vector<AccountRecord>{child(1001, "anna")});
        AccountRecord anna = child(1001, "anna");
        anna.schedule.hours = *parseWeekHours(
            "15:00-20:30 07:00-08:00,07:00-20:30,07:00-20:30,07:00-20:30,"
            "07:00-20:30,10:00-12:00 14:00-18:00 19:00-21:00,09:00-21:00");
        store.saveAccounts({anna}, {});
        ASSERT_EQ(store.readAccounts(), std::vector<AccountRecord>{anna});
    }
    EXPECT_EQ(sqlOn(file, "select 允许时段 from 账户 where 账户=1001"),
              "07:00-08:00,07:00-20:30,07:00-20:30,07:00-20:30,07:00-20:30,10:00-12:00,09:00-21:00")
        << "the earlier version reads each day's first stretch, never more than allowed";
    // The earlier version saves the row again: its one stretch a day holds.
    sqlOn(file, earlierInsert);
    SqlCipherStore reopened(file, test::TestKey);
    EXPECT_EQ(reopened.readAccounts(), std::vector<AccountRecord>{child(1001, "anna")});
}

TEST(FamilyStore, ASaveThatAddedTheColumnAndFailedIsTriedAgainWhole) {
    TempFolder folder;
    const auto file = folder / "set.db";
    test::makeStore(file, SettingsRow{"2026-12-17", "60:00", "42:00", "480759"});
    sqlOn(file,
          "create table 账户 (账户 integer primary key, 名称 text not null, 类别 text not null, "
          "每日时间 text not null, 允许时段 text not null, 日期 text not null, 剩余秒数 integer not null, "
          "额外秒数 integer not null); create table 使用时间 (账户 integer not null, 日期 text not null, "
          "秒数 integer not null, 额度秒数 integer not null, primary key (账户, 日期)); "
          "create trigger full before insert on 使用时间 begin select raise(abort, 'disk full'); end;");
    SqlCipherStore store(file, test::TestKey);
    AccountRecord anna = child(1001, "anna");
    // The column is added in the tick's transaction, which fails and takes it away again.
    EXPECT_THROW(store.saveCounts({anna}, {{1001, "2026-12-17", 60, 3600}}, true), VespraError);
    sqlOn(file, "drop trigger full");
    anna.schedule.hours = *parseWeekHours("07:00-08:00 15:00-20:30");
    store.saveAccounts({anna}, {});
    EXPECT_EQ(store.readAccounts(), std::vector<AccountRecord>{anna});
}

TEST(FamilyStore, ASaveThatFailsLeavesEveryAccountAsItWas) {
    TempFolder folder;
    const auto file = folder / "set.db";
    test::makeStore(file, SettingsRow{"2026-12-17", "60:00", "42:00", "480759"});
    SqlCipherStore store(file, test::TestKey);
    const AccountRecord anna = child(1001, "anna");
    store.saveAccounts({anna}, {});
    // Another process holds the store: the save cannot begin, and says so.
    SqlCipherStore other(file, test::TestKey);
    sqlite3* db = nullptr;
    sqlite3_open(file.string().c_str(), &db);
    sqlite3_key(db, test::TestKey, int(std::strlen(test::TestKey)));
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    AccountRecord changed = anna;
    changed.kind = AccountKind::Exempt;
    try {
        store.saveAccounts({changed, child(1002, "ben")}, {});
        FAIL() << "saved while the store was held";
    } catch (const VespraError& error) {
        EXPECT_NE(std::string(error.what()).find("set.db"), std::string::npos) << error.what();
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const auto accounts = store.readAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0], anna);
}

}  // namespace
}  // namespace vespra
