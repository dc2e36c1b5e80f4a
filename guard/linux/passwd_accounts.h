// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "guard_logic.h"

namespace vespra {

// The people's accounts of this machine from the passwd database (NSS):
// uid 1000 up to 59999, as Debian gives them (nobody and the system's
// accounts are not among them).
class PasswdAccounts final : public AccountNames {
public:
    std::vector<std::pair<std::uint32_t, std::string>> localAccounts() override;
    std::string nameOf(std::uint32_t account) override;

    static constexpr std::uint32_t FirstPerson = 1000;
    static constexpr std::uint32_t LastPerson = 59999;
};

}  // namespace vespra
