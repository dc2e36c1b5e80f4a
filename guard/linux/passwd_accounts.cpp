// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwd_accounts.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vespra {

std::vector<std::pair<std::uint32_t, std::string>> PasswdAccounts::localAccounts() {
    std::vector<std::pair<std::uint32_t, std::string>> accounts;
    setpwent();
    while (const passwd* entry = getpwent())
        if (entry->pw_uid >= FirstPerson && entry->pw_uid <= LastPerson)
            accounts.emplace_back(entry->pw_uid, entry->pw_name);
    endpwent();
    return accounts;
}

std::string PasswdAccounts::nameOf(std::uint32_t account) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->pw_name;
}

}  // namespace vespra
