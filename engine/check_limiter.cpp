// SPDX-License-Identifier: GPL-3.0-or-later
#include "check_limiter.h"

#include <algorithm>

#include "vespra_error.h"

namespace vespra {

int CheckLimiter::countedBefore(std::uint32_t account, const std::string& day) {
    if (!ledger_) return 0;
    try {
        return ledger_->checksOn(account, day);
    } catch (const VespraError&) {
        // A store that cannot be read now: no check until it can be, rather
        // than a day's budget again after each restart.
        return budget_.daily;
    }
}

bool CheckLimiter::allow(std::uint32_t account, const std::string& day, Clock::time_point now) {
    auto [entry, isNew] = accounts_.try_emplace(account);
    Account& a = entry->second;
    if (isNew) {
        a.refilled = now;
        a.tokens = budget_.burst;
    }
    if (isNew || a.day != day) {
        a.day = day;
        a.today = countedBefore(account, day);
    }
    const double earned =
        std::chrono::duration<double>(now - a.refilled) / std::chrono::duration<double>(budget_.refill);
    a.tokens = std::min<double>(budget_.burst, a.tokens + earned);
    a.refilled = now;
    if (a.tokens < 1.0 || a.today >= budget_.daily) return false;
    if (ledger_) {
        try {
            ledger_->recordChecks(account, day, a.today + 1);
        } catch (const VespraError&) {
            // A check that cannot be recorded is not made: a restart would
            // otherwise give it back.
            return false;
        }
    }
    a.tokens -= 1.0;
    ++a.today;
    return true;
}

}  // namespace vespra
