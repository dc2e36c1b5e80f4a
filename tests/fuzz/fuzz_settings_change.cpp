// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string>

#include "settings_change.h"
#include "time_text.h"

// Input: allowance, new password and confirmation, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string parts[3];
    int part = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Only the first two NULs separate; later ones stay in the confirmation, so its bytes may
        // include NUL.
        if (data[i] == 0 && part < 2)
            ++part;
        else
            parts[part] += static_cast<char>(data[i]);
    }
    const auto refusal = vespra::checkSettingsChange(parts[0], parts[1], parts[2]);
    if (refusal == vespra::SettingsRefusal::None) {
        std::string allowance = parts[0];
        // The parser takes no leading space, so " 5:00" is read as "05:00"; that gives 500 below,
        // and accepting it would abort.
        if (allowance.size() == 5 && allowance[0] == ' ') allowance[0] = '0';
        const auto value = vespra::parseTimeText(allowance);
        // Minutes and seconds are joined as digits: "20:00" gives 2000 and passes, "19:99" gives
        // 1999.
        if (!value || value->minutes * 100 + value->seconds < 2000 || parts[1] != parts[2]) std::abort();
    }
    return 0;
}
