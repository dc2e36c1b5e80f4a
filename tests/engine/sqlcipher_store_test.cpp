// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlcipher_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "sqlcipher_connection.h"
#include "sqlite_db.h"
#include "store_fixture.h"
#include "vespra_error.h"

namespace vespra::test {
namespace {

const SettingsRow Row{"2026/12/15", "45:00", "10:00", "480759"};

std::string errorOf(SettingsStore& store) {
    try {
        store.readRow();
    } catch (const VespraError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(SqlCipherStore, ReadsTheRowAndSeesWhatWasWrittenInBetween) {
    TempFolder folder;
    makeStore(folder / "set.db", Row);
    SqlCipherStore store(folder / "set.db", TestKey);
    const SettingsRow first = store.readRow();
    EXPECT_EQ(first.date, Row.date);
    EXPECT_EQ(first.setTime, Row.setTime);
    EXPECT_EQ(first.remaining, Row.remaining);
    EXPECT_EQ(first.password, Row.password);
    store.saveRemaining("09:59", "45:00", false);
    EXPECT_EQ(store.readRow().remaining, "09:59");
    store.resetDay("2026/12/16", "45:00");
    const SettingsRow reset = store.readRow();
    EXPECT_EQ(reset.date, "2026/12/16");
    EXPECT_EQ(reset.remaining, "45:00");
}

// The guard's store keeps its journal between runs, made long before it is
// opened, so that its commits need no new blocks or files on a disk someone
// else filled; the journal is as private as the store, and what it holds is
// read back after a close.
TEST(SqlCipherStore, TheGuardsJournalIsKeptAndMadeRoomForAndAsPrivateAsTheStore) {
    namespace fs = std::filesystem;
    TempFolder folder;
    makeStore(folder / "set.db", Row);
    fs::permissions(folder / "set.db", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path journal = folder / "set.db-wal";
    for (int run = 0; run < 2; ++run) {
        SqlCipherStore store(folder / "set.db", TestKey, SqlCipherStore::Sharing::Exclusive);
        EXPECT_EQ(store.readRow().remaining, run == 0 ? Row.remaining : "09:58");
        ASSERT_TRUE(fs::exists(journal));
        EXPECT_GE(fs::file_size(journal), JournalRoom::Bytes);
        EXPECT_EQ(fs::status(journal).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        store.saveRemaining(run == 0 ? "09:58" : "09:57", Row.setTime, true);
    }
    EXPECT_TRUE(fs::exists(journal)) << "kept after the store closed";
    EXPECT_EQ(readStore(folder / "set.db").at(0).remaining, "09:57");
}

// A guard that only ever saves (no flush for hours) never grows its journal
// past the room made for it: on a disk filled meanwhile, the count is still saved.
TEST(SqlCipherStore, TheGuardsJournalNeverOutgrowsItsRoom) {
    namespace fs = std::filesystem;
    TempFolder folder;
    makeStore(folder / "set.db", Row);
    {
        SqlCipherStore store(folder / "set.db", TestKey, SqlCipherStore::Sharing::Exclusive);
        ASSERT_EQ(store.readRow().remaining, Row.remaining);
        for (int save = 0; save < 1200; ++save) {
            store.saveRemaining(save % 2 ? "09:58" : "09:57", Row.setTime, true);
            ASSERT_LE(fs::file_size(folder / "set.db-wal"), JournalRoom::Bytes) << "at save " << save;
        }
    }
    EXPECT_EQ(readStore(folder / "set.db").at(0).remaining, "09:58");
}

TEST(SqlCipherStore, QuotesAndColonsAreStoredAsBound) {
    TempFolder folder;
    makeStore(folder / "set.db", {"d", "it's:1", "x", "p"});
    SqlCipherStore store(folder / "set.db", TestKey);
    store.saveRemaining("o'clock:'00'; drop table 设置;--", "it's:1", true);
    store.resetDay("15.12.'26", "it's:1");
    store.saveAllowance("a'b:c", "it's:1");
    store.savePassword("pa'ss:?1", "a'b:c");
    const auto rows = readStore(folder / "set.db");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, "15.12.'26");
    EXPECT_EQ(rows[0].setTime, "a'b:c");
    EXPECT_EQ(rows[0].remaining, "a'b:c");
    EXPECT_EQ(rows[0].password, "pa'ss:?1");
}

TEST(SqlCipherStore, AnUpdateThatMatchesNoRowChangesNothingAndRaisesNothing) {
    TempFolder folder;
    makeStore(folder / "set.db", Row);
    SqlCipherStore store(folder / "set.db", TestKey);
    EXPECT_NO_THROW(store.saveRemaining("00:01", "44:00", false));
    EXPECT_NO_THROW(store.resetDay("2027/01/01", "44:00"));
    EXPECT_NO_THROW(store.saveAllowance("30:00", "44:00"));
    EXPECT_NO_THROW(store.savePassword("1", "44:00"));
    EXPECT_NO_THROW(store.saveAllowanceAndPassword("30:00", "44:00", "1"));
    const SettingsRow row = readStore(folder / "set.db").at(0);
    EXPECT_EQ(row.remaining, "10:00");
    EXPECT_EQ(row.setTime, "45:00");
    EXPECT_EQ(row.password, "480759");
}

TEST(SqlCipherStore, AllowanceAndPasswordAreWrittenTogetherOrNotAtAll) {
    TempFolder folder;
    makeStore(folder / "set.db", Row);
    {
        // A store that refuses any change of the password, to make the second statement fail.
        SqliteDb db(folder / "set.db", false);
        db.key(TestKey);
        db.exec("CREATE TRIGGER refuse BEFORE UPDATE OF 密码 ON 设置 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    SqlCipherStore store(folder / "set.db", TestKey);
    EXPECT_THROW(store.saveAllowanceAndPassword("30:00", "45:00", "1"), VespraError);
    SettingsRow row = readStore(folder / "set.db").at(0);
    EXPECT_EQ(row.setTime, "45:00");
    EXPECT_EQ(row.remaining, "10:00");
    // The connection is usable again afterwards.
    store.saveRemaining("09:00", "45:00", false);
    EXPECT_EQ(readStore(folder / "set.db").at(0).remaining, "09:00");
}

// The guard on Windows keeps the moment of the store's last write itself:
// it is told of each commit, once for a transaction of several statements,
// never of a read or of a write the store refused.
TEST(SqlCipherStore, TellsOfEachCommitAndOfNothingElse) {
    TempFolder folder;
    makeStore(folder / "set.db", Row);
    int commits = 0;
    {
        SqlCipherStore store(folder / "set.db", TestKey, SqlCipherStore::Sharing::Exclusive);
        store.onCommitted([&commits] { ++commits; });
        const struct {
            const char* what;
            std::function<void()> act;
            int told;
        } cases[] = {
            {"a read", [&] { store.readRow(); }, 0},
            {"a count", [&] { store.saveRemaining("09:59", "45:00", false); }, 1},
            {"a durable count", [&] { store.saveRemaining("09:58", "45:00", true); }, 1},
            {"a new day", [&] { store.resetDay("2026/12/16", "45:00"); }, 1},
            {"allowance and password together", [&] { store.saveAllowanceAndPassword("30:00", "45:00", "1"); }, 1},
            {"the family's counts",
             [&] {
                 store.saveCounts({}, {{1001, "2026-12-16", 60, 3600}}, false);
             },
             1},
            {"a count that matches no row", [&] { store.saveRemaining("01:00", "no such allowance", false); }, 1},
            {"the family read", [&] { store.readAccounts(); }, 0},
        };
        for (const auto& c : cases) {
            commits = 0;
            c.act();
            EXPECT_EQ(commits, c.told) << c.what;
        }
    }
    {
        SqliteDb db(folder / "set.db", false);
        db.key(TestKey);
        db.exec("CREATE TRIGGER refuse BEFORE UPDATE OF 密码 ON 设置 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    SqlCipherStore refusing(folder / "set.db", TestKey, SqlCipherStore::Sharing::Exclusive);
    commits = 0;
    refusing.onCommitted([&commits] { ++commits; });
    EXPECT_THROW(refusing.saveAllowanceAndPassword("20:00", "30:00", "2"), VespraError);
    EXPECT_THROW(refusing.savePassword("2", "30:00"), VespraError);
    EXPECT_EQ(commits, 0);
}

struct BrokenStoreCase {
    const char* name;
    void (*make)(const std::filesystem::path& file);
    const char* key;
    const char* cause;  // words the parent reads
};

const BrokenStoreCase BrokenStores[] = {
    {"missing", [](const std::filesystem::path&) {}, TestKey, "找不到"},
    {"wrong key", [](const std::filesystem::path& f) { makeStore(f, Row); }, "not_the_key", "DbPassword"},
    {"not a database", [](const std::filesystem::path& f) { std::ofstream(f) << std::string(8192, 'x'); }, TestKey,
     "DbPassword"},
    {"no table", [](const std::filesystem::path& f) { makeStore(f, {}, "CREATE TABLE other (a TEXT)"); }, TestKey,
     "“设置”表"},
    {"no row", [](const std::filesystem::path& f) { makeStore(f, std::vector<std::vector<std::string>>{}); }, TestKey,
     "没有数据行"},
    {"missing column",
     [](const std::filesystem::path& f) {
         makeStore(f, {{"d", "45:00", "p"}}, "CREATE TABLE 设置 (日期 TEXT, 设置时间 TEXT, 密码 TEXT)");
     },
     TestKey, "缺少“剩余时间”列"},
};

// So that ctest's listing names the case, not its bytes.
void PrintTo(const BrokenStoreCase& c, std::ostream* out) { *out << c.name; }

class BrokenStoreTest : public ::testing::TestWithParam<BrokenStoreCase> {};

TEST_P(BrokenStoreTest, GivesAClearErrorNamingTheFileAndLeavesItAlone) {
    const BrokenStoreCase& c = GetParam();
    TempFolder folder;
    const auto file = folder / "set.db";
    c.make(file);
    const bool existed = std::filesystem::exists(file);
    const auto sizeBefore = existed ? std::filesystem::file_size(file) : 0;
    SqlCipherStore store(file, c.key);
    const std::string error = errorOf(store);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    // Asked again, the same answer: a failed open is retried, not remembered as open.
    EXPECT_EQ(errorOf(store), error);
    EXPECT_EQ(std::filesystem::exists(file), existed);
    if (existed) {
        EXPECT_EQ(std::filesystem::file_size(file), sizeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenStoreTest, ::testing::ValuesIn(BrokenStores), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
});

TEST(SqlCipherStore, TheDatabaseOwnMessageFollowsTheCause) {
    TempFolder folder;
    makeStore(folder / "set.db", Row);
    SqlCipherStore store(folder / "set.db", "wrong");
    EXPECT_NE(errorOf(store).find("file is encrypted or is not a database"), std::string::npos);
}

}  // namespace
}  // namespace vespra::test
