// SPDX-License-Identifier: GPL-3.0-or-later
#include "local_users.h"

#include <windows.h>
#include <lm.h>

#include "wide_text.h"

namespace vespra {
namespace {

constexpr DWORD GuestRid = 501, DefaultAccountRid = 503, WdagRid = 504;

}  // namespace

std::vector<std::pair<std::uint32_t, std::string>> LocalUsers::localAccounts() {
    std::vector<std::pair<std::uint32_t, std::string>> users;
    DWORD_PTR resume = 0;
    NET_API_STATUS status = 0;
    do {
        LPBYTE buffer = nullptr;
        DWORD read = 0, total = 0;
        status = NetUserEnum(nullptr, 3, FILTER_NORMAL_ACCOUNT, &buffer, MAX_PREFERRED_LENGTH, &read, &total,
                             reinterpret_cast<LPDWORD>(&resume));
        if (status != NERR_Success && status != ERROR_MORE_DATA) break;
        const auto* info = reinterpret_cast<const USER_INFO_3*>(buffer);
        for (DWORD i = 0; i < read; ++i)
            if (info[i].usri3_user_id != GuestRid && info[i].usri3_user_id != DefaultAccountRid &&
                info[i].usri3_user_id != WdagRid)
                users.emplace_back(std::uint32_t(info[i].usri3_user_id), utf8(info[i].usri3_name));
        NetApiBufferFree(buffer);
    } while (status == ERROR_MORE_DATA);
    return users;
}

std::string LocalUsers::nameOf(std::uint32_t account) {
    for (const auto& [rid, name] : localAccounts())
        if (rid == account) return name;
    return {};
}

}  // namespace vespra
