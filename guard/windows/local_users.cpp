// SPDX-License-Identifier: GPL-3.0-or-later
#include "local_users.h"

#include <windows.h>
#include <lm.h>

#include "wide_text.h"

namespace vespra {
namespace {

// These accounts are told by RID because the number is the same on every Windows system, while the
// name can be changed.
constexpr DWORD GuestRid = 501, DefaultAccountRid = 503, WdagRid = 504;

// Administrators' name on this system (it is translated: "Administrators", "管理员"...).
std::wstring administratorsName() {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return {};
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return {};
    return name;
}

}  // namespace

// NetUserEnum may deliver the list in parts: ERROR_MORE_DATA means this part is valid and resume
// marks where the next begins. Any other failure ends the loop, and the accounts gathered so far
// are returned. Level 3 is asked for because its records carry the RID.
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
    // The accounts are listed afresh on each call, so a renamed user is found under the new name.
    // The accounts left out there have no name here either: 501 gives an empty string.
    for (const auto& [rid, name] : localAccounts())
        if (rid == account) return name;
    return {};
}

bool LocalUsers::isAdministrator(std::uint32_t account) {
    const std::string name = nameOf(account);
    const std::wstring administrators = administratorsName();
    // Group lookup goes by name, so both names are needed; when either cannot be found, or the
    // lookup below fails, the answer is no.
    if (name.empty() || administrators.empty()) return false;
    LPBYTE buffer = nullptr;
    DWORD read = 0, total = 0;
    if (NetUserGetLocalGroups(nullptr, wide(name).c_str(), 0, LG_INCLUDE_INDIRECT, &buffer, MAX_PREFERRED_LENGTH, &read,
                              &total) != NERR_Success)
        return false;
    bool member = false;
    const auto* groups = reinterpret_cast<const LOCALGROUP_USERS_INFO_0*>(buffer);
    // Group names on Windows do not differ by case, hence the comparison without it.
    for (DWORD i = 0; i < read && !member; ++i) member = _wcsicmp(groups[i].lgrui0_name, administrators.c_str()) == 0;
    NetApiBufferFree(buffer);
    return member;
}

}  // namespace vespra
