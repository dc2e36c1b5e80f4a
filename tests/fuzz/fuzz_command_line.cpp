// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string>
#include <string_view>

#include "command_line.h"

// Whatever splits must split the same way again once each word is quoted.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto words = vespra::splitCommandLine(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!words) return 0;
    std::string joined;
    for (const std::string& word : *words) {
        joined += " '";
        for (char c : word) joined += c == '\'' ? std::string("'\\''") : std::string(1, c);
        joined += "'";
    }
    const auto again = vespra::splitCommandLine(joined);
    if (!again || *again != *words) std::abort();
    return 0;
}
