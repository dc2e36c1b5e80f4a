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

// How many password checks each account may ask for: a burst (a parent
// typing a six-digit password with a typo or two is one check per change of
// the box), then one every two seconds, and no more than DailyChecks in a
// day. A script trying every six-digit password then needs years; a parent
// notices no limit.
class CheckLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int Burst = 20;
    static constexpr std::chrono::milliseconds Refill{2000};  // 30 a minute
    static constexpr int DailyChecks = 1000;

    // Without a ledger the day's counts live in memory only.
    explicit CheckLimiter(CheckLedger* ledger = nullptr) : ledger_(ledger) {}

    // True, and the check counted, when the account may check now. day is
    // today's date text: the daily count starts again when it changes.
    bool allow(std::uint32_t account, const std::string& day, Clock::time_point now);

private:
    struct Account {
        double tokens = Burst;
        Clock::time_point refilled;
        std::string day;
        int today = 0;
    };
    int countedBefore(std::uint32_t account, const std::string& day);

    CheckLedger* ledger_;
    std::map<std::uint32_t, Account> accounts_;
};

}  // namespace vespra
