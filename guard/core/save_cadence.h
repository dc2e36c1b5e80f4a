// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

#include "check_limiter.h"

namespace vespra {

// The period of a guard whose restart charges what went unsaved.
inline constexpr int SparseSaveSeconds = 30;

// When a guard that counts every second writes its counts: every second, or
// (where a restarted guard charges the seconds since the store's last write
// to the sessions still there) once in each period of `everySeconds` on the
// monotonic clock. The machine's row and the family's accounts follow one
// cadence, so that they are written in the same second and the store's last
// write says when both were: every write of the store (a period's, an end,
// a parent's change, a read, a password check recorded) writes what waits
// of both (saveAll).
class SaveCadence {
public:
    SaveCadence(int everySeconds, std::function<std::int64_t()> monotonicMs)
        : everyMs_(std::int64_t(everySeconds) * 1000), monotonicMs_(std::move(monotonicMs)) {}

    bool sparse() const { return everyMs_ > 1000; }
    // Whether this period's write is due now (always when not sparse): the
    // first to ask in a period writes what waits of both (everythingNow).
    bool due() {
        if (!sparse()) return true;
        if (holdBack && holdBack()) return false;
        const std::int64_t period = monotonicMs_() / everyMs_;
        if (period == lastPeriod_) return false;
        lastPeriod_ = period;
        return true;
    }

    // A later second of the same wake-up comes right after this one: the
    // period's write waits for it, the last, so that the store's last write
    // never says more was counted than it holds.
    std::function<bool()> holdBack;
    // Writes what waits of every count now; set by whoever holds them all.
    std::function<void()> saveAll;
    void everythingNow() const {
        if (sparse() && saveAll) saveAll();
    }

private:
    std::int64_t lastPeriod_ = -1;
    std::int64_t everyMs_;
    std::function<std::int64_t()> monotonicMs_;
};

// The password checks recorded in the store move its last write: what waits
// of the counts is written with them, so that the last write still says
// until when everything was counted.
class LedgerWithCounts final : public CheckLedger {
public:
    LedgerWithCounts(CheckLedger& ledger, const SaveCadence& cadence) : ledger_(ledger), cadence_(cadence) {}
    int checksOn(std::uint32_t account, const std::string& day) override { return ledger_.checksOn(account, day); }
    void recordChecks(std::uint32_t account, const std::string& day, int count) override {
        ledger_.recordChecks(account, day, count);
        cadence_.everythingNow();
    }

private:
    CheckLedger& ledger_;
    const SaveCadence& cadence_;
};

}  // namespace vespra
