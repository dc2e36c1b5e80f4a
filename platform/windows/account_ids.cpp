// SPDX-License-Identifier: GPL-3.0-or-later
#include "account_ids.h"

#include <windows.h>
#include <lm.h>

#include "wide_text.h"

namespace vespra {

std::optional<std::uint32_t> accountIdNamed(const std::string& name) {
    LPBYTE buffer = nullptr;
    if (name.empty() || NetUserGetInfo(nullptr, wide(name).c_str(), 3, &buffer) != NERR_Success || !buffer)
        return std::nullopt;
    const std::uint32_t rid = reinterpret_cast<const USER_INFO_3*>(buffer)->usri3_user_id;
    NetApiBufferFree(buffer);
    return rid;
}

std::string ownLoginName() {
    wchar_t name[257];
    DWORD size = 257;
    return GetUserNameW(name, &size) ? utf8(name) : std::string();
}

}  // namespace vespra
