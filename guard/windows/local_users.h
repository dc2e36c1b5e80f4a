// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "guard_logic.h"

namespace vespra {

// The local users of this machine (NetUserEnum), by RID, without the
// built-in accounts no one logs on with (Guest, DefaultAccount, WDAGUtilityAccount).
class LocalUsers final : public AccountNames {
public:
    std::vector<std::pair<std::uint32_t, std::string>> localAccounts() override;
    std::string nameOf(std::uint32_t account) override;
    // A member of Administrators, directly or through a group (NetUserGetLocalGroups).
    bool isAdministrator(std::uint32_t account) override;
};

}  // namespace vespra
