// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace vespra {

// Where the day's count of password checks per account is kept, so that
// neither a restart nor a reboot gives an account more checks.
class CheckLedger {
public:
    virtual ~CheckLedger() = default;
    // The checks counted for the account on that day (0 when none).
    virtual int checksOn(std::uint32_t account, const std::string& day) = 0;
    // Records the account's count for the day; other days' counts may go.
    virtual void recordChecks(std::uint32_t account, const std::string& day, int count) = 0;
};

// At once, then one every refill, and at most daily in a day.
struct CheckBudget {
    int burst = 20;
    std::chrono::milliseconds refill{2000};  // 30 a minute
    int daily = 1000;
    // root may change the store at will anyway: its checks are not counted.
    bool rootExempt = true;
};

// How many password checks each account may ask for: a burst (a parent
// typing a six-digit password with a typo or two is one check per change of
// the box), then one every two seconds, and no more than DailyChecks in a
// day. A script trying every six-digit password then needs years; a parent
// notices no limit.
class CheckLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int Burst = CheckBudget{}.burst;
    static constexpr int DailyChecks = CheckBudget{}.daily;

    using Budget = CheckBudget;

    // Without a ledger the day's counts live in memory only.
    explicit CheckLimiter(CheckLedger* ledger = nullptr, Budget budget = {}) : ledger_(ledger), budget_(budget) {}

    // True, and the check counted, when the account may check now. day is
    // today's date text: the daily count starts again when it changes.
    bool allow(std::uint32_t account, const std::string& day, Clock::time_point now);

private:
    struct Account {
        double tokens = 0;
        Clock::time_point refilled;
        std::string day;
        int today = 0;
    };
    int countedBefore(std::uint32_t account, const std::string& day);

    CheckLedger* ledger_;
    Budget budget_;
    std::map<std::uint32_t, Account> accounts_;
};

}  // namespace vespra
