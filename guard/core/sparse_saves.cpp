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
    last_ = Waiting{setTime, setTime};
    cadence_.everythingNow();
}

void SparseSaves::saveRemaining(const std::string& remaining, const std::string& setTime, bool durable) {
    waiting_.reset();
    store_.saveRemaining(remaining, setTime, durable || cadence_.sparse());
    last_ = Waiting{remaining, setTime};
    cadence_.everythingNow();
}

void SparseSaves::saveCount(const std::string& remaining, const std::string& setTime, bool durable) {
    if (!cadence_.sparse()) return store_.saveRemaining(remaining, setTime, durable);
    waiting_ = last_ = Waiting{remaining, setTime};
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
    last_ = Waiting{allowance, allowance};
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
    last_ = Waiting{allowance, allowance};
    cadence_.everythingNow();
}

void SparseSaves::writeWaiting() {
    if (!cadence_.sparse()) return store_.flush();
    saveWaiting();
    cadence_.everythingNow();
}

void SparseSaves::flush() {
    // Written even when nothing waits: a restart charges the sessions still
    // on from the store's last write, and the count stopped here (a pause, a
    // lock, the last log-out, the guard stopping), so none of the time from
    // here on is owed. Without this, a guard restarted (an upgrade) after an
    // hour's pause charged the hour.
    if (cadence_.sparse() && !waiting_ && last_) waiting_ = last_;
    saveWaiting();
    cadence_.everythingNow();
    store_.flush();
}

}  // namespace vespra
