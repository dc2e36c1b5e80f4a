// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string_view>

#include "time_text.h"

// Checks on arbitrary bytes that parsing succeeds exactly when the text is recognised as a time,
// and that formatting the parsed value restores the text.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = vespra::parseTimeText(text);
    if (value.has_value() != vespra::isTimeText(text)) std::abort();
    if (value && vespra::formatCountdown(value->minutes, value->seconds) != text) std::abort();
    return 0;
}
