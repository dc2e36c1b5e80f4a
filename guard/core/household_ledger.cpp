// SPDX-License-Identifier: GPL-3.0-or-later
#include "household_ledger.h"

#include <algorithm>
#include <charconv>

#include "account_count.h"
#include "week_schedule.h"

namespace vespra {
namespace {

// The line's first `count` words, split at single spaces; with `rest`, what
// follows the last of them after one more space (the setting's hours, which
// hold spaces of their own). A line is read only in the form it is written
// in: no space before, after or between words but the one.
std::optional<std::vector<std::string_view>> words(std::string_view line, std::size_t count, bool rest) {
    std::vector<std::string_view> found;
    bool ended = false;
    while (found.size() < count && !ended) {
        const std::size_t space = line.find(' ');
        ended = space == std::string_view::npos;
        found.push_back(line.substr(0, space));
        line.remove_prefix(ended ? line.size() : space + 1);
    }
    if (found.size() != count || ended == rest) return std::nullopt;
    for (std::string_view word : found)
        if (word.empty()) return std::nullopt;
    if (rest) found.push_back(line);
    return found;
}

bool nameOk(std::string_view name) { return !name.empty() && name.size() <= MostNameBytes; }

bool dateOk(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    return dayOfDate(std::string(date)).has_value();
}

template <class T>
std::optional<T> numberOf(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only as the writer writes it ("6", never "006" or "-0"): one text for each value.
    if (error != std::errc() || end != text.data() + text.size() || std::to_string(value) != text) return std::nullopt;
    return value;
}

bool idOk(std::string_view id) { return isLowerHex(id, 32); }

}  // namespace

std::string lineOf(const HouseholdUse& use) {
    return "use " + use.child + " " + use.date + " " + std::to_string(use.seconds);
}

std::string lineOf(const HouseholdGrant& grant) {
    return "grant " + grant.id + " " + grant.child + " " + grant.date + " " + std::to_string(grant.seconds) + " " +
           grant.by;
}

std::string lineOf(const HouseholdSetting& setting) {
    return "setting " + setting.child + " " + std::to_string(setting.counter) + " " + setting.kind + " " +
           setting.allowances + " " + setting.hours;
}

std::optional<HouseholdUse> useOfLine(std::string_view line) {
    const auto w = words(line, 4, false);
    if (!w || (*w)[0] != "use" || !nameOk((*w)[1]) || !dateOk((*w)[2])) return std::nullopt;
    const auto seconds = numberOf<int>((*w)[3]);
    if (!seconds || *seconds < 0 || *seconds > MostDaySeconds) return std::nullopt;
    return HouseholdUse{std::string((*w)[1]), std::string((*w)[2]), *seconds};
}

std::optional<HouseholdGrant> grantOfLine(std::string_view line) {
    const auto w = words(line, 6, false);
    if (!w || (*w)[0] != "grant" || !idOk((*w)[1]) || !nameOk((*w)[2]) || !dateOk((*w)[3]) || !nameOk((*w)[5]))
        return std::nullopt;
    const auto seconds = numberOf<int>((*w)[4]);
    if (!seconds || *seconds == 0 || *seconds < -MostDaySeconds || *seconds > MostDaySeconds) return std::nullopt;
    return HouseholdGrant{std::string((*w)[1]), std::string((*w)[2]), std::string((*w)[3]), *seconds,
                          std::string((*w)[5])};
}

std::optional<HouseholdSetting> settingOfLine(std::string_view line) {
    const auto w = words(line, 5, true);
    if (!w || (*w)[0] != "setting" || !nameOk((*w)[1]) || !kindNamed(std::string((*w)[3])) ||
        !parseWeekAllowances((*w)[4]) || !parseWeekHours((*w)[5]))
        return std::nullopt;
    const auto counter = numberOf<std::uint64_t>((*w)[2]);
    if (!counter || *counter > MostSerial) return std::nullopt;
    return HouseholdSetting{std::string((*w)[1]), *counter, std::string((*w)[3]), std::string((*w)[4]),
                            std::string((*w)[5])};
}

bool HouseholdLedger::absorb(const HouseholdRecord& record, std::string& why) {
    const auto serialKey = std::make_pair(record.machine, record.kind);
    if (const auto seen = kept_.serials.find(serialKey); seen != kept_.serials.end() && record.serial <= seen->second) {
        why = "not newer than the copy already seen (serial " + std::to_string(record.serial) + ")";
        return false;
    }
    // Read whole before any of it is taken: a record with one bad line is refused.
    std::vector<HouseholdUse> uses;
    std::vector<HouseholdGrant> grants;
    std::vector<HouseholdSetting> settings;
    for (const std::string& line : record.lines) {
        bool read = false;
        switch (record.kind) {
            case RecordKind::Use:
                if (auto use = useOfLine(line)) read = (uses.push_back(*use), true);
                break;
            case RecordKind::Grants:
                if (auto grant = grantOfLine(line)) read = (grants.push_back(*grant), true);
                break;
            case RecordKind::Settings:
                if (auto setting = settingOfLine(line)) read = (settings.push_back(*setting), true);
                break;
        }
        if (!read) {
            why = "a line that is not one of its kind: " + line.substr(0, 80);
            return false;
        }
    }
    changed_ = {};
    kept_.serials[serialKey] = changed_.serials[serialKey] = record.serial;
    for (const HouseholdUse& use : uses) {
        const auto key = std::make_tuple(record.machine, use.child, use.date);
        const auto [found, made] = kept_.highestUse.try_emplace(key, use.seconds);
        if (!made && use.seconds <= found->second) continue;
        found->second = changed_.highestUse[key] = use.seconds;
    }
    // A grant is its id's, as first seen: a later copy changes nothing.
    for (const HouseholdGrant& grant : grants)
        if (kept_.grants.try_emplace(grant.id, record.machine, grant).second)
            changed_.grants.try_emplace(grant.id, record.machine, grant);
    // Each machine's last word on a child is kept, so that a member removed
    // leaves the next one standing.
    for (const HouseholdSetting& setting : settings) {
        const auto key = std::make_pair(setting.child, record.machine);
        const auto [found, made] = kept_.settings.try_emplace(key, setting);
        if (!made && setting.counter <= found->second.counter) continue;
        found->second = changed_.settings[key] = setting;
    }
    return true;
}

// Sums in 64 bits, then within what a day can mean: a member's key could
// sign a thousand grants a record, and records without end.
int HouseholdLedger::othersUse(const std::string& child, const std::string& date, const MachineId& self) const {
    std::int64_t sum = 0;
    for (const auto& [key, seconds] : kept_.highestUse)
        if (std::get<0>(key) != self && std::get<1>(key) == child && std::get<2>(key) == date) sum += seconds;
    return int(std::min<std::int64_t>(sum, std::int64_t(MostDaySeconds) * MostHouseholdMachines));
}

int HouseholdLedger::grantedSeconds(const std::string& child, const std::string& date) const {
    std::int64_t sum = 0;
    for (const auto& [id, grant] : kept_.grants)
        if (grant.second.child == child && grant.second.date == date) sum += grant.second.seconds;
    return int(std::clamp<std::int64_t>(sum, -MostDaySeconds, MostDaySeconds));
}

std::vector<HouseholdGrant> HouseholdLedger::grants() const {
    std::vector<HouseholdGrant> all;
    for (const auto& [id, grant] : kept_.grants) all.push_back(grant.second);
    return all;
}

std::optional<HouseholdSetting> HouseholdLedger::setting(const std::string& child) const {
    const std::pair<const std::pair<std::string, MachineId>, HouseholdSetting>* best = nullptr;
    for (const auto& entry : kept_.settings)
        if (entry.first.first == child && (!best || std::tie(entry.second.counter, entry.first.second) >
                                                        std::tie(best->second.counter, best->first.second)))
            best = &entry;
    if (!best) return std::nullopt;
    return best->second;
}

void HouseholdLedger::forget(const MachineId& machine) {
    std::erase_if(kept_.highestUse, [&](const auto& entry) { return std::get<0>(entry.first) == machine; });
    std::erase_if(kept_.serials, [&](const auto& entry) { return entry.first.first == machine; });
    std::erase_if(kept_.grants, [&](const auto& entry) { return entry.second.first == machine; });
    std::erase_if(kept_.settings, [&](const auto& entry) { return entry.first.second == machine; });
}

}  // namespace vespra
