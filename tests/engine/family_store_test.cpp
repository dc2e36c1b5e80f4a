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
