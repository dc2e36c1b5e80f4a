// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "known_good.h"
#include "settings_file.h"

namespace vespra {

// What the Windows guard runs on at a start: its settings and store; or,
// when either is gone or cannot be read after an earlier start kept what it
// knew, a repair store beside them (repair.db, keyed with repair.key), on
// which every session counts on the machine's row from the allowance it
// last knew, with the power-off command it last had, until an administrator
// repairs the store with vespra-setup. A guard never runs on counting
// nothing: at a first start (nothing known) a settings file that cannot be
// read is still an error.
struct GuardStart {
    ProgramSettings settings;
    std::filesystem::path store;
    // Why the repair store is used, in the parent's words; empty on a usual start.
    std::string refused;
    // The store's allowance, or the one the repair store counts from; empty
    // when a first start could not read its store.
    std::string allowance;
};

// known: what an earlier start kept (readKnownGood). Throws VespraError
// when neither the store nor a repair store can be used.
GuardStart chooseGuardStart(const std::filesystem::path& settingsFile, const std::filesystem::path& storeFile,
                            const std::optional<KnownGood>& known);

// What a usual start keeps for a later one: the machine's allowance in the
// store, and the settings' power-off command and zone.
KnownGood knownFrom(const ProgramSettings& settings, const std::string& allowance);

// The store's allowance, read once (its key derived, the file opened alone
// and closed again); throws VespraError when it cannot be read.
std::string storedAllowance(const std::filesystem::path& storeFile, const std::string& key);

// After a usual start: a repair store of an earlier start is not needed.
void removeRepairStore(const std::filesystem::path& folder);

}  // namespace vespra
