// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_change.h"

#include "time_text.h"

namespace vespra {

// Normalises the allowance, then tests completeness, size and the passwords in that order and
// returns the first refusal, so a bad allowance hides differing passwords.
SettingsRefusal checkSettingsChange(const std::string& allowance, const std::string& newPassword,
                                    const std::string& confirmation) {
    // A blank first minute digit reads as a leading blank, that is, as 0.
    std::string digits = allowance;
    // With this, " 5:00" becomes "05:00" and is refused as too small (500), not as incomplete.
    if (digits.size() == 5 && digits[0] == ' ') digits[0] = '0';
    const auto value = parseTimeText(digits);
    if (!value) return SettingsRefusal::AllowanceIncomplete;
    if (value->minutes * 100 + value->seconds < 2000) return SettingsRefusal::AllowanceTooSmall;
    if ((!newPassword.empty() || !confirmation.empty()) && newPassword != confirmation)
        return SettingsRefusal::PasswordsDiffer;
    return SettingsRefusal::None;
}

bool isPasswordText(std::string_view text) {
    // The size counts bytes. An empty text has no character outside the digits, so the search
    // finds nothing.
    return text.size() <= LongestPassword && text.find_first_not_of("0123456789") == std::string_view::npos;
}

const char* refusalMessage(SettingsRefusal refusal) {
    switch (refusal) {
        case SettingsRefusal::AllowanceIncomplete: return AllowanceIncompleteMessage;
        case SettingsRefusal::AllowanceTooSmall: return AllowanceTooSmallMessage;
        case SettingsRefusal::PasswordsDiffer: return PasswordsDifferMessage;
        case SettingsRefusal::None: break;
    }
    // Also reached by a value that is none of the enumerators.
    return "";
}

}  // namespace vespra
