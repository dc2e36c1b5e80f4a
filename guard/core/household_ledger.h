// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "household_record.h"

namespace vespra {

std::string lineOf(const HouseholdUse& use);
std::string lineOf(const HouseholdGrant& grant);
std::string lineOf(const HouseholdSetting& setting);

inline constexpr std::size_t MostNameBytes = 64;
inline constexpr int MostDaySeconds = 24 * 3600;
inline constexpr int MostHouseholdMachines = 16;

// What a guard has seen of the household's records, kept in its store, so
// that a file deleted, put back older or replayed gives nothing back:
// - a child's use of a day is the sum over the other machines of the highest
//   each was ever seen at (its own machine counts its own);
// - grants are merged by their id, each counted once, none lost with a file;
// - a child's settings are the ones with the highest counter, ties broken by
//   the machine's id (the greater wins), so every machine agrees;
// - a record whose serial is not above the last one seen from its machine
//   and kind is refused, as is a record with any line not of its kind.
class HouseholdLedger {
public:
    // Whether the record was taken; `why` says why not.
    bool absorb(const HouseholdRecord& record, std::string& why);

    // The use of the child that day on every machine but `self`.
    int othersUse(const std::string& child, const std::string& date, const MachineId& self) const;
    // The seconds granted to the child that day, on any machine.
    int grantedSeconds(const std::string& child, const std::string& date) const;
    std::vector<HouseholdGrant> grants() const;
    std::optional<HouseholdSetting> setting(const std::string& child) const;

    // A member removed: nothing it wrote counts any more.
    void forget(const MachineId& machine);

    // What is kept between runs, and given back at start.
    using Kept = HouseholdKept;
    const Kept& kept() const { return kept_; }
    HouseholdLedger() = default;
    explicit HouseholdLedger(Kept kept) : kept_(std::move(kept)) {}
    // What the last absorb changed, for the store.
    const Kept& changed() const { return changed_; }

private:
    Kept kept_;
    Kept changed_;
};

// The body's lines, each read back; none when any is not one.
std::optional<HouseholdUse> useOfLine(std::string_view line);
std::optional<HouseholdGrant> grantOfLine(std::string_view line);
std::optional<HouseholdSetting> settingOfLine(std::string_view line);

}  // namespace vespra
