// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "ports.h"
#include "save_cadence.h"

namespace vespra {

// The machine's row as a guard that can tell, after a restart, how long its
// sessions went uncounted (the store's last write against each session's
// start) keeps it: the count saved as its cadence says (once in each period,
// durable) rather than every second. "00:00" is saved at once; any other use
// of the store, and a flush (the count stopped, the guard stopping), saves
// what is waiting first, so that nothing reads or replaces the row behind
// the count, and has the family's waiting counts written with it. Where the
// cadence is not sparse every tick is saved as it comes, as the window
// without a guard does.
class SparseSaves final : public SettingsStore {
public:
    SparseSaves(SettingsStore& store, SaveCadence& cadence) : store_(store), cadence_(cadence) {}

    SettingsRow readRow() override;
    std::string lastReadWarning() const override { return store_.lastReadWarning(); }
    void resetDay(const std::string& today, const std::string& setTime) override;
    // A parent's change: written at once.
    void saveRemaining(const std::string& remaining, const std::string& setTime, bool durable) override;
    // The tick's: kept waiting until the cadence's next period, "00:00" excepted.
    void saveCount(const std::string& remaining, const std::string& setTime, bool durable) override;
    void saveAllowance(const std::string& allowance, const std::string& setTime) override;
    void savePassword(const std::string& password, const std::string& allowance) override;
    void saveAllowanceAndPassword(const std::string& allowance, const std::string& setTime,
                                  const std::string& password) override;
    void flush() override;
    // Sparse: what waits of both counts, written now (a checkpoint would
    // rewrite the file's pages too, each wake-up); else a flush.
    void writeWaiting() override;

    bool waiting() const { return waiting_.has_value(); }
    // The count not yet saved, saved now (durable); kept waiting if the store refuses.
    void saveWaiting();

private:
    struct Waiting {
        std::string remaining, setTime;
    };

    SettingsStore& store_;
    SaveCadence& cadence_;
    std::optional<Waiting> waiting_;
    // The row as this run last wrote it (or left it waiting).
    std::optional<Waiting> last_;
    bool failing_ = false;  // the last tick's write refused
};

}  // namespace vespra
