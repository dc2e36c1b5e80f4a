#include "check_limiter.h"

#include <algorithm>

namespace vespra {

bool CheckLimiter::allow(std::uint32_t account, Clock::time_point now) {
    auto [entry, isNew] = accounts_.try_emplace(account);
    Account& a = entry->second;
    if (isNew) a.refilled = a.dayStarted = now;
    if (now - a.dayStarted >= std::chrono::hours(24)) {
        a.dayStarted = now;
        a.today = 0;
    }
    const double earned = std::chrono::duration<double>(now - a.refilled) / std::chrono::duration<double>(Refill);
    a.tokens = std::min<double>(Burst, a.tokens + earned);
    a.refilled = now;
    if (a.tokens < 1.0 || a.today >= DailyChecks) return false;
    a.tokens -= 1.0;
    ++a.today;
    return true;
}

}  // namespace vespra
