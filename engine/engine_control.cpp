// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine_control.h"

#include <optional>

#include "settings_change.h"

namespace vespra {

std::string EngineControl::saveSettings(const std::string& currentPassword, const std::string& allowance,
                                        const std::string& newPassword, const std::string& confirmation) {
    // The dialog unlocks only on the right password, but a caller of the guard
    // need not have gone through the dialog.
    if (!engine_.passwordMatches(currentPassword)) return WrongPasswordMessage;
    return saveSettingsAsParent(allowance, newPassword, confirmation);
}

std::string EngineControl::saveSettingsAsParent(const std::string& allowance, const std::string& newPassword,
                                                const std::string& confirmation) {
    const SettingsRefusal refusal = checkSettingsChange(allowance, newPassword, confirmation);
    if (refusal != SettingsRefusal::None) return refusalMessage(refusal);
    engine_.saveSettings(allowance, newPassword.empty() ? std::nullopt : std::optional(newPassword));
    return {};
}

}  // namespace vespra
