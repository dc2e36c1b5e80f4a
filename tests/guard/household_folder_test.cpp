// SPDX-License-Identifier: GPL-3.0-or-later
// The household's shared folder on a real file system: each machine writes
// its own records whole, reads only the pinned machines' own file names,
// and refuses whatever is put in their place that is not a record.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "household_folder.h"
#include "vespra_error.h"

namespace vespra {
namespace {

const std::string Today = "2027-01-04";

struct SharedFolder {
    SharedFolder() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("vespra-household-" + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~SharedFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

struct Machine {
    Machine(const SharedFolder& shared, std::int64_t& now) : folder(shared.path, key, [&now] { return now; }) {}
    SigningKey key = SigningKey::generate();
    HouseholdFolder folder;
    HouseholdLedger ledger;
};

TEST(HouseholdFolder, WhatOneMachineWritesTheOthersReadAndASerialOnlyRises) {
    SharedFolder shared;
    std::int64_t now = 1'000;
    Machine laptop(shared, now), desktop(shared, now);
    const std::set<MachineId> household{laptop.folder.self(), desktop.folder.self()};
    laptop.folder.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 600})}, laptop.ledger);
    EXPECT_TRUE(desktop.folder.readAll(household, desktop.ledger).empty());
    EXPECT_EQ(desktop.ledger.othersUse("anna", Today, desktop.folder.self()), 600);
    // Its own records are no one else's: the laptop reads nothing of its own.
    EXPECT_TRUE(laptop.folder.readAll(household, laptop.ledger).empty());
    EXPECT_EQ(laptop.ledger.othersUse("anna", Today, laptop.folder.self()), 0);

    // The clock put back: the serial still rises from the one the ledger kept.
    now = 10;
    laptop.folder.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 900})}, laptop.ledger);
    EXPECT_TRUE(desktop.folder.readAll(household, desktop.ledger).empty());
    EXPECT_EQ(desktop.ledger.othersUse("anna", Today, desktop.folder.self()), 900);
    // The store lost (a new ledger), the clock right: the clock's milliseconds
    // are above every serial written before them.
    now = 5'000;
    HouseholdLedger lost;
    HouseholdFolder restarted(shared.path, laptop.key, [&now] { return now; });
    restarted.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 1200})}, lost);
    EXPECT_TRUE(desktop.folder.readAll(household, desktop.ledger).empty());
    EXPECT_EQ(desktop.ledger.othersUse("anna", Today, desktop.folder.self()), 1200);
    // Read again unchanged: no news, nothing said, nothing added.
    EXPECT_TRUE(desktop.folder.readAll(household, desktop.ledger).empty());
    EXPECT_EQ(desktop.ledger.othersUse("anna", Today, desktop.folder.self()), 1200);
}

// In a pinned machine's place: another machine's record, a folder, a file
// too big, a link or a pipe. Each refused, unread where it is not a file.
TEST(HouseholdFolder, WhatIsNotTheMachinesOwnRecordIsRefused) {
    SharedFolder shared;
    std::int64_t now = 1'000;
    Machine laptop(shared, now), desktop(shared, now), stranger(shared, now);
    const std::set<MachineId> household{laptop.folder.self(), desktop.folder.self()};
    const std::filesystem::path laptops = shared.path / laptop.folder.self();
    stranger.folder.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 60})}, stranger.ledger);
    std::filesystem::create_directories(laptops);
    std::filesystem::copy_file(shared.path / stranger.folder.self() / "use", laptops / "use");
    std::filesystem::create_directories(laptops / "grants");
    std::ofstream(laptops / "settings") << std::string(MostRecordBytes + 1, 'x');
    const auto refused = desktop.folder.readAll(household, desktop.ledger);
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_NE(refused[0].find("/use: signed by a machine not of the household"), std::string::npos) << refused[0];
    // A folder: "not a plain file" (Linux), "cannot be opened" (Windows opens no folder as a file).
    EXPECT_NE(refused[1].find("/grants: "), std::string::npos) << refused[1];
    EXPECT_NE(refused[2].find("/settings: larger than"), std::string::npos) << refused[2];
    EXPECT_EQ(desktop.ledger.othersUse("anna", Today, desktop.folder.self()), 0);
    // The stranger's own folder is never looked at: it is not pinned.
    EXPECT_TRUE(desktop.ledger.kept().serials.empty());
}

// A day's grants sum within what a day can mean, however many a member's
// key signed (found by a helper's attack: 25,000 days taken back wrapped an
// int to 68 years more).
TEST(HouseholdLedger, ADaysGrantsSumWithinADay) {
    HouseholdLedger ledger;
    const MachineId member(64, 'a');
    int id = 0;
    for (std::uint64_t serial = 1; serial <= 25; ++serial) {
        std::vector<std::string> lines;
        for (int i = 0; i < 1000; ++i) {
            char hex[33];
            std::snprintf(hex, sizeof hex, "%032x", ++id);
            lines.push_back(lineOf(HouseholdGrant{hex, "anna", Today, -MostDaySeconds, "pat"}));
        }
        std::string why;
        ASSERT_TRUE(ledger.absorb(HouseholdRecord{member, RecordKind::Grants, serial, lines}, why)) << why;
    }
    EXPECT_EQ(ledger.grantedSeconds("anna", Today), -MostDaySeconds);
}

#ifndef _WIN32
TEST(HouseholdFolder, ALinkOrAPipeInARecordsPlaceIsRefusedUnread) {
    SharedFolder shared;
    std::int64_t now = 1'000;
    Machine laptop(shared, now), desktop(shared, now);
    const std::set<MachineId> household{laptop.folder.self(), desktop.folder.self()};
    laptop.folder.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 600})}, laptop.ledger);
    const std::filesystem::path laptops = shared.path / laptop.folder.self();
    // A link to the laptop's real record: not followed, though what it names is good.
    std::filesystem::create_symlink(laptops / "use", laptops / "grants");
    ASSERT_EQ(::mkfifo((laptops / "settings").c_str(), 0600), 0);
    const auto refused = desktop.folder.readAll(household, desktop.ledger);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_NE(refused[0].find("/grants: a link, not a file"), std::string::npos) << refused[0];
    EXPECT_NE(refused[1].find("/settings: not a plain file"), std::string::npos) << refused[1];
    EXPECT_EQ(desktop.ledger.othersUse("anna", Today, desktop.folder.self()), 600);
}

// This machine's own folder is the sync engine's account's too: a link put
// where the next record is first written, or in the folder's own place, is
// never written through (found by a helper's attack: a link to the guard's
// store had it overwritten with a record).
TEST(HouseholdFolder, ALinkPlantedInThisMachinesFolderIsNeverWrittenThrough) {
    SharedFolder shared, guards;
    std::int64_t now = 1'000;
    Machine laptop(shared, now);
    const std::filesystem::path store = guards.path / "store.db";
    std::ofstream(store) << "the guard's store";
    const std::filesystem::path mine = shared.path / laptop.folder.self();
    std::filesystem::create_directories(mine);
    std::filesystem::create_symlink(store, mine / ".use.new");
    laptop.folder.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 600})}, laptop.ledger);
    std::ifstream in(store);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the guard's store");
    EXPECT_FALSE(std::filesystem::is_symlink(mine / "use"));

    // The machine's folder itself a link to another: refused, nothing written there.
    std::filesystem::remove_all(mine);
    std::filesystem::create_directory_symlink(guards.path, mine);
    EXPECT_THROW(laptop.folder.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 900})}, laptop.ledger),
                 VespraError);
    EXPECT_FALSE(std::filesystem::exists(guards.path / "use"));
    EXPECT_FALSE(std::filesystem::exists(guards.path / ".use.new"));
}
#endif

}  // namespace
}  // namespace vespra
