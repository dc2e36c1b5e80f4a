// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string_view>

#include "settings_file.h"
#include "vespra_error.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    try {
        const auto settings =
            vespra::parseSettings(std::string_view(reinterpret_cast<const char*>(data), size), "vespra.ini");
        if (settings.dbPassword.empty() || settings.shutdownCommand.empty() || settings.shutdownCommand[0].empty())
            std::abort();
    } catch (const vespra::VespraError&) {
        // A clear refusal is a right answer; anything else escapes and is a finding.
    }
    return 0;
}
