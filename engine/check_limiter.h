#pragma once

#include <chrono>
#include <cstdint>
#include <map>

namespace vespra {

// How many password checks each account may ask for: a burst of a few (a
// parent typing a six-digit password is one check per keystroke), then one
// every two seconds, and no more than DailyChecks in a day. A script trying
// every six-digit password then needs years; a parent notices no limit.
class CheckLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int Burst = 10;
    static constexpr std::chrono::milliseconds Refill{2000};  // 30 a minute
    static constexpr int DailyChecks = 1000;

    // True, and the check counted, when the account may check now.
    bool allow(std::uint32_t account, Clock::time_point now);

private:
    struct Account {
        double tokens = Burst;
        Clock::time_point refilled;
        Clock::time_point dayStarted;
        int today = 0;
    };
    std::map<std::uint32_t, Account> accounts_;
};

}  // namespace vespra
