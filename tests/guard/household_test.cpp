// SPDX-License-Identifier: GPL-3.0-or-later
// The household's records (each machine's own files, signed with its key) and
// the rules that merge them (the sum of each machine's highest use, grants by
// id, settings by the last writer's counter), without any sync engine.
#include <gtest/gtest.h>

#include "household_ledger.h"
#include "household_record.h"

namespace vespra {
namespace {

struct Machine {
    SigningKey key = SigningKey::generate();
    std::uint64_t serial = 0;
    MachineId id() const { return key.machine(); }
    std::string place(RecordKind kind) const { return id() + "/" + std::string(recordFileName(kind)); }
    std::string write(RecordKind kind, std::vector<std::string> lines) {
        return signRecord({id(), kind, ++serial, std::move(lines)}, key);
    }
};

// Reads a file as a guard of the household does, and takes what it says.
struct Reader {
    explicit Reader(std::set<MachineId> machines) : pinned(std::move(machines)) {}
    std::set<MachineId> pinned;
    HouseholdLedger ledger;
    std::string why;
    bool take(const std::string& text, const std::string& place) {
        const auto record = readRecord(text, place, pinned, why);
        return record && ledger.absorb(*record, why);
    }
};

const std::string Today = "2027-01-04";
const std::string GrantA = "0123456789abcdef0123456789abcdef";
const std::string GrantB = "fedcba9876543210fedcba9876543210";

TEST(HouseholdRecord, ASignedRecordReadsBackAsWritten) {
    Machine a;
    const HouseholdRecord record{
        a.id(), RecordKind::Grants, 7, {lineOf(HouseholdGrant{GrantA, "anna", Today, 600, "妈妈"})}};
    std::string why;
    const auto read = readRecord(signRecord(record, a.key), a.place(RecordKind::Grants), {a.id()}, why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(*read, record);
    EXPECT_EQ(grantOfLine(read->lines.at(0)), (HouseholdGrant{GrantA, "anna", Today, 600, "妈妈"}));
}

// Whatever was changed, put elsewhere or signed by whom: refused, and nothing of it taken.
TEST(HouseholdRecord, ARecordNotAsItsPinnedSignerWroteItIsRefused) {
    Machine a, stranger;
    const std::string good = a.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 600})});
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* what;
        std::string text, place;
    } cases[] = {
        {"its use made smaller after signing", changed("anna 2027-01-04 600", "anna 2027-01-04 60"),
         a.place(RecordKind::Use)},
        {"a line taken out after signing", changed("use anna 2027-01-04 600\n", ""), a.place(RecordKind::Use)},
        {"signed by a machine never paired", stranger.write(RecordKind::Use, {lineOf(HouseholdUse{"anna", Today, 1})}),
         stranger.place(RecordKind::Use)},
        {"a paired machine's record put in another's folder", good, stranger.id() + "/use"},
        {"put where another kind of record goes", good, a.place(RecordKind::Grants)},
        {"its signature cut off", good.substr(0, good.rfind("signature ")), a.place(RecordKind::Use)},
        {"bigger than a record may be", good + std::string(MostRecordBytes, 'x'), a.place(RecordKind::Use)},
        {"another program's file", "hello\n", a.place(RecordKind::Use)},
        {"a serial past the bound, where one more could wrap",
         signRecord({a.id(), RecordKind::Use, MostSerial + 1, {lineOf(HouseholdUse{"anna", Today, 600})}}, a.key),
         a.place(RecordKind::Use)},
        {"empty", "", a.place(RecordKind::Use)},
    };
    for (const auto& c : cases) {
        Reader reader({a.id()});
        EXPECT_FALSE(reader.take(c.text, c.place)) << c.what;
        EXPECT_FALSE(reader.why.empty()) << c.what;
        EXPECT_EQ(reader.ledger.othersUse("anna", Today, "self"), 0) << c.what;
    }
}

// A line a signer should never have written refuses its whole record.
TEST(HouseholdRecord, ARecordWithALineNotOfItsKindIsRefusedWhole) {
    Machine a;
    const struct {
        const char* what;
        RecordKind kind;
        std::string line;
    } cases[] = {
        {"more than a day's seconds", RecordKind::Use, "use anna 2027-01-04 86401"},
        {"negative use", RecordKind::Use, "use anna 2027-01-04 -5"},
        {"no such date", RecordKind::Use, "use anna 2027-13-01 60"},
        {"a word too many", RecordKind::Use, "use anna 2027-01-04 60 more"},
        // Found by the fuzzer: read, they would not be written back as they stood.
        {"a number with a leading zero", RecordKind::Use, "use anna 2027-01-04 006"},
        {"a space after the last word", RecordKind::Use, "use anna 2027-01-04 60 "},
        {"two spaces between words", RecordKind::Use, "use  anna 2027-01-04 60"},
        {"a grant in the use file", RecordKind::Use, lineOf(HouseholdGrant{GrantA, "anna", Today, 60, "mum"})},
        {"a grant of nothing", RecordKind::Grants, "grant " + GrantA + " anna 2027-01-04 0 mum"},
        {"a grant's id not one", RecordKind::Grants, "grant 12 anna 2027-01-04 60 mum"},
        {"a kind of account that is none", RecordKind::Settings, "setting anna 3 admin 60:00 07:00-20:00"},
        {"a week's allowances that do not read", RecordKind::Settings, "setting anna 3 limited 60:00,1 07:00-20:00"},
        {"a setting's counter past the bound", RecordKind::Settings,
         "setting anna " + std::to_string(MostSerial + 1) + " exempt 60:00 07:00-20:00"},
        {"a name too long", RecordKind::Use, "use " + std::string(MostNameBytes + 1, 'a') + " 2027-01-04 60"},
    };
    for (const auto& c : cases) {
        Reader reader({a.id()});
        EXPECT_FALSE(reader.take(a.write(c.kind, {lineOf(HouseholdUse{"ben", Today, 300}), c.line}), a.place(c.kind)))
            << c.what;
        EXPECT_EQ(reader.ledger.othersUse("ben", Today, "self"), 0) << c.what;
    }
}

// A child's use today is the sum over the other machines of the highest each
// was seen at: a machine's own count is its own, an older or lower copy gives
// nothing back, a removed member no longer counts.
TEST(HouseholdLedger, AChildsUseIsTheSumOfEachMachinesHighest) {
    Machine laptop, desktop, pc;
    Reader reader({laptop.id(), desktop.id(), pc.id()});
    const auto use = [](int anna, int ben) {
        return std::vector<std::string>{lineOf(HouseholdUse{"anna", Today, anna}),
                                        lineOf(HouseholdUse{"ben", Today, ben}),
                                        lineOf(HouseholdUse{"anna", "2027-01-03", 3600})};
    };
    ASSERT_TRUE(reader.take(laptop.write(RecordKind::Use, use(600, 60)), laptop.place(RecordKind::Use))) << reader.why;
    const std::string desktopsFirst = desktop.write(RecordKind::Use, use(900, 0));
    ASSERT_TRUE(reader.take(desktopsFirst, desktop.place(RecordKind::Use))) << reader.why;
    EXPECT_EQ(reader.ledger.othersUse("anna", Today, pc.id()), 1500);
    EXPECT_EQ(reader.ledger.othersUse("anna", Today, laptop.id()), 900);
    EXPECT_EQ(reader.ledger.othersUse("ben", Today, pc.id()), 60);
    EXPECT_EQ(reader.ledger.othersUse("anna", "2027-01-03", pc.id()), 7200);

    // The desktop's store put back to an older state writes less: the highest stays.
    ASSERT_TRUE(reader.take(desktop.write(RecordKind::Use, use(300, 30)), desktop.place(RecordKind::Use)));
    EXPECT_EQ(reader.ledger.othersUse("anna", Today, pc.id()), 1500);
    EXPECT_EQ(reader.ledger.othersUse("ben", Today, pc.id()), 90);
    // What the store is given: ben's higher use and the serial, nothing lower.
    EXPECT_EQ(reader.ledger.changed().highestUse,
              (std::map<std::tuple<MachineId, std::string, std::string>, int>{{{desktop.id(), "ben", Today}, 30}}));
    EXPECT_EQ(reader.ledger.changed().serials.size(), 1u);
    // Its first file put back in the folder: refused as older than one seen.
    EXPECT_FALSE(reader.take(desktopsFirst, desktop.place(RecordKind::Use)));
    EXPECT_NE(reader.why.find("not newer"), std::string::npos) << reader.why;

    // Kept in the store and given back at the next start: the same sums.
    HouseholdLedger restarted(reader.ledger.kept());
    EXPECT_EQ(restarted.othersUse("anna", Today, pc.id()), 1500);

    reader.ledger.forget(desktop.id());
    EXPECT_EQ(reader.ledger.othersUse("anna", Today, pc.id()), 600);
}

// Grants are merged by their id: each counted once, whichever copies come,
// and none lost when a newer file no longer lists it.
TEST(HouseholdLedger, GrantsAreMergedByTheirIdAndNoneIsLostWithAFile) {
    Machine laptop, desktop;
    Reader reader({laptop.id(), desktop.id()});
    const HouseholdGrant more{GrantA, "anna", Today, 600, "mum"};
    const HouseholdGrant back{GrantB, "anna", Today, -300, "phone:dad"};
    ASSERT_TRUE(reader.take(laptop.write(RecordKind::Grants, {lineOf(more)}), laptop.place(RecordKind::Grants)));
    ASSERT_TRUE(
        reader.take(laptop.write(RecordKind::Grants, {lineOf(more), lineOf(back)}), laptop.place(RecordKind::Grants)));
    // The desktop repeats the laptop's grant (a copy): counted once.
    ASSERT_TRUE(reader.take(desktop.write(RecordKind::Grants, {lineOf(more)}), desktop.place(RecordKind::Grants)));
    EXPECT_EQ(reader.ledger.grantedSeconds("anna", Today), 300);
    // A newer file of the laptop's that lists neither: both still count.
    ASSERT_TRUE(reader.take(laptop.write(RecordKind::Grants, {}), laptop.place(RecordKind::Grants)));
    EXPECT_EQ(reader.ledger.grantedSeconds("anna", Today), 300);
    EXPECT_EQ(reader.ledger.grants().size(), 2u);
    EXPECT_EQ(reader.ledger.grantedSeconds("anna", "2027-01-05"), 0);
}

// A child's settings are the last writer's (the highest counter), the same on
// every machine whatever order the files come in; a tie goes to the greater
// machine id; a member removed leaves the next one standing.
TEST(HouseholdLedger, SettingsAreTheHighestCountersTiesToTheGreaterMachine) {
    Machine one, two;
    const auto setting = [](std::uint64_t counter, const char* allowances) {
        return lineOf(HouseholdSetting{"anna", counter, "limited", allowances, "07:00-20:00"});
    };
    const std::string oneAt3 = one.write(RecordKind::Settings, {setting(3, "45:00")});
    const std::string twoAt5 = two.write(RecordKind::Settings, {setting(5, "60:00")});
    for (const bool twoFirst : {false, true}) {
        Reader reader({one.id(), two.id()});
        const std::pair<const std::string*, const Machine*> files[] = {{&oneAt3, &one}, {&twoAt5, &two}};
        for (int i = 0; i < 2; ++i) {
            const auto& [text, machine] = files[twoFirst ? 1 - i : i];
            ASSERT_TRUE(reader.take(*text, machine->place(RecordKind::Settings))) << reader.why;
        }
        EXPECT_EQ(reader.ledger.setting("anna")->allowances, "60:00") << twoFirst;
    }
    Reader reader({one.id(), two.id()});
    ASSERT_TRUE(reader.take(one.write(RecordKind::Settings, {setting(5, "30:00")}), one.place(RecordKind::Settings)));
    ASSERT_TRUE(reader.take(twoAt5, two.place(RecordKind::Settings)));
    const std::string greater = std::max(one.id(), two.id()) == one.id() ? "30:00" : "60:00";
    EXPECT_EQ(reader.ledger.setting("anna")->allowances, greater);
    reader.ledger.forget(std::max(one.id(), two.id()));
    EXPECT_EQ(reader.ledger.setting("anna")->allowances, greater == "30:00" ? "60:00" : "30:00");
    EXPECT_FALSE(reader.ledger.setting("ben"));
}

}  // namespace
}  // namespace vespra
