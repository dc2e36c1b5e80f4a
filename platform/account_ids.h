// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vespra {

// The account a login name names on this machine: its uid on Linux (the
// passwd database), its RID on Windows (a local user); empty when none does.
std::optional<std::uint32_t> accountIdNamed(const std::string& name);

// The login name of the account this program runs as; empty when it cannot be told.
std::string ownLoginName();

}  // namespace vespra
