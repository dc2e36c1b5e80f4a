// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "household_ledger.h"
#include "household_record.h"

namespace vespra {

// The folder the household's machines share (the sync engine's): each
// machine's records in a folder named by its id. This machine writes only
// its own, each whole (a new file renamed over the last, so that a reader
// never sees half of one); it reads only the folders of the machines pinned
// at pairing, never a name the folder offers, and of each only the records'
// own file names, regular files no bigger than a record may be (a link, a
// folder or a large file in their place is refused unread).
class HouseholdFolder {
public:
    HouseholdFolder(std::filesystem::path folder, SigningKey key, std::function<std::int64_t()> wallMsNow);

    MachineId self() const { return key_.machine(); }

    // This machine's record of `kind`, written whole and taken into the
    // ledger as every other machine will take it; its serial is above every
    // one written before, this run or an earlier one (the ledger's, or the
    // wall clock's milliseconds where those are more: a store lost or put
    // back). Throws VespraError when the folder cannot be written.
    void write(RecordKind kind, std::vector<std::string> lines, HouseholdLedger& ledger);

    // Every pinned machine's records but this one's, each taken into the
    // ledger when it is accepted and newer than the one seen; what was
    // refused, a line each ("MACHINE/use: why"), for the log.
    std::vector<std::string> readAll(const std::set<MachineId>& pinned, HouseholdLedger& ledger) const;

    static constexpr std::size_t MostMachines = MostHouseholdMachines;

private:
    std::filesystem::path folder_;
    SigningKey key_;
    std::function<std::int64_t()> wallMsNow_;
};

}  // namespace vespra
