// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "account_count.h"

namespace vespra {

// One account's use of one day.
struct DayUse {
    std::uint32_t account = 0;
    std::string date;   // "yyyy-mm-dd"
    int seconds = 0;    // counted that day
    int allowance = 0;  // that day's allowance (with its extra), for the chart's line; 0 when not limited
    bool operator==(const DayUse&) const = default;
};

// Where the guard keeps the family's accounts and their use, beside table
// 设置: tables of their own, made by the first save. A store without them
// reads as no account listed and no use recorded. Failures throw VespraError.
class FamilyStore {
public:
    virtual ~FamilyStore() = default;
    virtual std::vector<AccountRecord> readAccounts() = 0;
    // Lists the account (or changes it), and removes the accounts named, in one transaction.
    virtual void saveAccounts(const std::vector<AccountRecord>& changed, const std::vector<std::uint32_t>& removed) = 0;
    // The tick's save: each count and each day's use, in one transaction.
    virtual void saveCounts(const std::vector<AccountRecord>& counts, const std::vector<DayUse>& use, bool durable) = 0;
    // The account's use from the day `from` on, oldest first.
    virtual std::vector<DayUse> useSince(std::uint32_t account, const std::string& from) = 0;
    // Forgets the use of the days before `date`.
    virtual void forgetUseBefore(const std::string& date) = 0;
};

// How long the use of each day is kept.
inline constexpr int KeptUseDays = 400;

}  // namespace vespra
