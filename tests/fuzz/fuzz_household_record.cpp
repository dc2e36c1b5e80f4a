// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string>
#include <string_view>

#include "household_ledger.h"
#include "household_record.h"

// Input: a household record's text as another machine's folder could hold
// it; each of its lines is also read as a use, a grant and a setting. A line
// that reads must be written back as it was read, and a record must never be
// taken from a machine that did not sign it.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    static const vespra::SigningKey pinned = vespra::SigningKey::generate();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (vespra::readRecord(text, pinned.machine() + "/use", {pinned.machine()}, why)) std::abort();
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (const auto use = vespra::useOfLine(line); use && vespra::lineOf(*use) != line) std::abort();
        if (const auto grant = vespra::grantOfLine(line); grant && vespra::lineOf(*grant) != line) std::abort();
        if (const auto setting = vespra::settingOfLine(line); setting && vespra::lineOf(*setting) != line) std::abort();
        start = end + 1;
    }
    return 0;
}
