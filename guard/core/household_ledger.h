// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "household_record.h"

namespace vespra {

// What the household's records say, line by line. Children go by their
// household name (a machine maps it to its own account: uids and RIDs differ).
struct HouseholdUse {
    std::string child;
    std::string date;  // "yyyy-mm-dd"
    int seconds = 0;   // counted on the writing machine that day
    bool operator==(const HouseholdUse&) const = default;
};
struct HouseholdGrant {
    std::string id;  // 32 hexadecimal digits, made by the machine it was granted on
    std::string child;
    std::string date;
    int seconds = 0;  // more (or, taken back, less) time that day
    std::string by;   // who granted it: a parent's name, or a phone's
    bool operator==(const HouseholdGrant&) const = default;
};
struct HouseholdSetting {
    std::string child;
    std::uint64_t counter = 0;  // raised by whoever changes it last
    std::string kind;           // "limited" or "exempt"
    std::string allowances;     // the week's allowances, as the guard keeps them
    std::string hours;          // the week's allowed hours, as the guard keeps them
    bool operator==(const HouseholdSetting&) const = default;
};

std::string lineOf(const HouseholdUse& use);
std::string lineOf(const HouseholdGrant& grant);
std::string lineOf(const HouseholdSetting& setting);

inline constexpr std::size_t MostNameBytes = 64;
inline constexpr int MostDaySeconds = 24 * 3600;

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
    struct Kept {
        std::map<std::tuple<MachineId, std::string, std::string>, int> highestUse;  // (machine, child, date)
        std::map<std::pair<MachineId, RecordKind>, std::uint64_t> serials;
        std::map<std::string, std::pair<MachineId, HouseholdGrant>> grants;      // by id
        std::map<std::pair<std::string, MachineId>, HouseholdSetting> settings;  // (child, machine)
        bool operator==(const Kept&) const = default;
    };
    const Kept& kept() const { return kept_; }
    HouseholdLedger() = default;
    explicit HouseholdLedger(Kept kept) : kept_(std::move(kept)) {}

private:
    Kept kept_;
};

// The body's lines, each read back; none when any is not one.
std::optional<HouseholdUse> useOfLine(std::string_view line);
std::optional<HouseholdGrant> grantOfLine(std::string_view line);
std::optional<HouseholdSetting> settingOfLine(std::string_view line);

}  // namespace vespra
