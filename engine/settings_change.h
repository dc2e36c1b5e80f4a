// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "message_text.h"

#include <string>
#include <string_view>

namespace vespra {

enum class SettingsRefusal {
    None,
    AllowanceIncomplete,  // a digit of the allowance left blank
    AllowanceTooSmall,    // below 20:00
    PasswordsDiffer,      // new password and its confirmation differ
};

// The least allowance the settings take ("20:00"), in seconds.
inline constexpr int LeastAllowanceSeconds = 20 * 60;
inline constexpr const char* AllowanceTooSmallMessage = VESPRA_TEXT("关机时间设置最小值为20:00！");
inline constexpr const char* AllowanceIncompleteMessage = VESPRA_TEXT("关机时间请填写完整的分和秒，例如 45:00！");
inline constexpr const char* PasswordsDifferMessage = VESPRA_TEXT("新密码两次输入不相同，再试试！");
inline constexpr const char* WrongPasswordMessage = VESPRA_TEXT("密码错了，再试试！");
inline constexpr const char* PasswordNotDigitsMessage = VESPRA_TEXT("密码只能是数字（最多 64 位）。");

// The longest password the guard and the store tool take: the dialog's boxes type
// digits only, and a bound keeps what a caller sends small.
inline constexpr std::size_t LongestPassword = 64;

// Digits only, at most LongestPassword of them (empty passes).
bool isPasswordText(std::string_view text);

// The text a refusal is shown with; empty for None.
const char* refusalMessage(SettingsRefusal refusal);

// The rules a save must pass before anything is written. The allowance is the
// masked box's text, blanks as spaces; it is read as minutes × 100 + seconds,
// so 20:75 passes and 19:99 does not.
SettingsRefusal checkSettingsChange(const std::string& allowance, const std::string& newPassword,
                                    const std::string& confirmation);

}  // namespace vespra
