// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_text.h"

namespace vespra {

// Copies the pattern byte by byte, so UTF-8 text passes through unchanged, and appends an argument
// wherever a percent sign and its digit name one.
std::string formatMessage(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string text;
    text.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (index < arguments.size()) {
                text += *(arguments.begin() + index);
                // Moves onto the digit; the loop's own increment then passes it.
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

}  // namespace vespra
