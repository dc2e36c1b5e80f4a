// SPDX-License-Identifier: GPL-3.0-or-later
#include "account_ids.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vespra {

// Looks up accounts in the passwd database with the reentrant calls, whose strings live in the
// local buffer.
std::optional<std::uint32_t> accountIdNamed(const std::string& name) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // An unknown name also returns 0 but leaves found null, so both are tested.
    if (name.empty() || getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->pw_uid;
}

std::string ownLoginName() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    // Copied into the returned string before buffer is freed.
    return found->pw_name;
}

}  // namespace vespra
