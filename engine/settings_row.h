// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vespra {

// The one row of table 设置, every column read as text.
struct SettingsRow {
    std::string date;       // 日期: the day of the last daily reset, as a date text
    std::string setTime;    // 设置时间: the daily allowance, and the key of every update
    std::string remaining;  // 剩余时间: the time left today
    std::string password;   // 密码: a password hash (or, in a hand-made store, plain digits)
};

}  // namespace vespra
