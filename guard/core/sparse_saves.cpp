// SPDX-License-Identifier: GPL-3.0-or-later
#include "sparse_saves.h"

#include "time_text.h"

namespace vespra {

void SparseSaves::saveWaiting() {
    if (!waiting_) return;
    store_.saveRemaining(waiting_->remaining, waiting_->setTime, true);
    waiting_.reset();
}

SettingsRow SparseSaves::readRow() {
    if (waiting_) {
        saveWaiting();
        cadence_.everythingNow();
    }
    return store_.readRow();
}

void SparseSaves::resetDay(const std::string& today, const std::string& setTime) {
    // Yesterday's last count is not kept over today's allowance.
    waiting_.reset();
    store_.resetDay(today, setTime);
    cadence_.everythingNow();
}

void SparseSaves::saveRemaining(const std::string& remaining, const std::string& setTime, bool durable) {
    waiting_.reset();
    store_.saveRemaining(remaining, setTime, durable || cadence_.sparse());
    cadence_.everythingNow();
}

void SparseSaves::saveCount(const std::string& remaining, const std::string& setTime, bool durable) {
    if (!cadence_.sparse()) return store_.saveRemaining(remaining, setTime, durable);
    waiting_ = Waiting{remaining, setTime};
    // The end is never left waiting: nothing after it would save it. A store
    // that refused is tried each second, as without waiting, and its refusal
    // stands meanwhile.
    if (remaining == TimeUsedUp || failing_ || cadence_.due()) {
        failing_ = true;
        saveWaiting();
        failing_ = false;
        cadence_.everythingNow();
    }
}

void SparseSaves::saveAllowance(const std::string& allowance, const std::string& setTime) {
    saveWaiting();
    store_.saveAllowance(allowance, setTime);
    cadence_.everythingNow();
}

void SparseSaves::savePassword(const std::string& password, const std::string& allowance) {
    saveWaiting();
    store_.savePassword(password, allowance);
    cadence_.everythingNow();
}

void SparseSaves::saveAllowanceAndPassword(const std::string& allowance, const std::string& setTime,
                                           const std::string& password) {
    saveWaiting();
    store_.saveAllowanceAndPassword(allowance, setTime, password);
    cadence_.everythingNow();
}

void SparseSaves::writeWaiting() {
    if (!cadence_.sparse()) return store_.flush();
    saveWaiting();
    cadence_.everythingNow();
}

void SparseSaves::flush() {
    saveWaiting();
    cadence_.everythingNow();
    store_.flush();
}

}  // namespace vespra
