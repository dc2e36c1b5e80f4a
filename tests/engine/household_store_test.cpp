// SPDX-License-Identifier: GPL-3.0-or-later
// The household's tables on a real SQLCipher file: this machine's key kept
// once, and what was seen of the other machines read back after a restart.
#include <gtest/gtest.h>

#include "sqlcipher_store.h"
#include "store_fixture.h"
#include "vespra_error.h"

namespace vespra {
namespace {

using test::TempFolder;

const SettingsRow Row{"2026/12/15", "45:00", "10:00", "480759"};

TEST(HouseholdStore, TheMachinesKeyIsKeptOnceAndReadBackAfterARestart) {
    TempFolder folder;
    test::makeStore(folder / "set.db", Row);
    const SigningKey key = SigningKey::generate();
    {
        SqlCipherStore store(folder / "set.db", test::TestKey, SqlCipherStore::Sharing::Exclusive);
        EXPECT_FALSE(store.readSigningKey());
        EXPECT_TRUE(store.readHousehold().empty());
        store.saveSigningKey(key);
        EXPECT_THROW(store.saveSigningKey(SigningKey::generate()), VespraError);
    }
    SqlCipherStore store(folder / "set.db", test::TestKey, SqlCipherStore::Sharing::Exclusive);
    EXPECT_EQ(store.readSigningKey(), key);
    EXPECT_EQ(store.readSigningKey()->machine(), key.machine());
}

// What changed is written over what it replaces; the rest stays; a member
// removed takes everything seen of it along.
TEST(HouseholdStore, WhatWasSeenIsReadBackAsKeptAndAMemberRemovedTakesItsOwn) {
    TempFolder folder;
    test::makeStore(folder / "set.db", Row);
    const MachineId laptop(64, 'a'), desktop(64, 'b');
    HouseholdKept first;
    first.highestUse[{laptop, "anna", "2027-01-04"}] = 600;
    first.highestUse[{desktop, "anna", "2027-01-04"}] = 900;
    first.serials[{laptop, RecordKind::Use}] = 18446744073709551615u;  // the largest serial there is
    first.grants["0123456789abcdef0123456789abcdef"] = {
        laptop, HouseholdGrant{"0123456789abcdef0123456789abcdef", "anna", "2027-01-04", -300, "妈妈"}};
    first.settings[{"anna", desktop}] = HouseholdSetting{"anna", 5, "limited", "60:00", "07:00-08:00 15:00-20:30"};
    HouseholdKept later;
    later.highestUse[{laptop, "anna", "2027-01-04"}] = 1200;
    later.serials[{laptop, RecordKind::Use}] = 19;
    HouseholdKept expected = first;
    expected.highestUse[{laptop, "anna", "2027-01-04"}] = 1200;
    expected.serials[{laptop, RecordKind::Use}] = 19;
    {
        SqlCipherStore store(folder / "set.db", test::TestKey, SqlCipherStore::Sharing::Exclusive);
        store.saveHousehold(first);
        store.saveHousehold(later);
        store.saveHousehold({});
    }
    SqlCipherStore store(folder / "set.db", test::TestKey, SqlCipherStore::Sharing::Exclusive);
    EXPECT_EQ(store.readHousehold(), expected);
    store.forgetMachine(laptop);
    HouseholdKept desktopsOwn;
    desktopsOwn.highestUse = {{{desktop, "anna", "2027-01-04"}, 900}};
    desktopsOwn.settings = first.settings;
    EXPECT_EQ(store.readHousehold(), desktopsOwn);
}

}  // namespace
}  // namespace vespra
