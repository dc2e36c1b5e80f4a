// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "allowance_control.h"
#include "allowance_engine.h"

namespace vespra {

// The allowance served by an engine in this process: the program counting by
// itself, or the guard answering its callers.
class EngineControl final : public AllowanceControl {
public:
    explicit EngineControl(AllowanceEngine& engine) : engine_(engine) {}

    void startUp() override { engine_.FormCreate(); }
    void tick() override { engine_.Timer2Timer(); }
    void start() override { engine_.Button1Click(); }
    bool pause(const std::string& password) override { return engine_.Button2Click(password); }
    bool unlocks(const std::string& password) override { return engine_.passwordMatches(password); }
    std::string allowance() override { return engine_.CachedSetTime; }
    std::string saveSettings(const std::string& currentPassword, const std::string& allowance,
                             const std::string& newPassword, const std::string& confirmation) override;
    // The same, for a caller already known to be the parent (an elevated
    // administrator, root): no password is asked again.
    std::string saveSettingsAsParent(const std::string& allowance, const std::string& newPassword,
                                     const std::string& confirmation);

private:
    AllowanceEngine& engine_;
};

}  // namespace vespra
