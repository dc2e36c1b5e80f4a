// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "guard_client.h"

namespace vespra {

// The guard's own socket on Linux (vespra-guard --socket), which no other
// account can fill: the parent's commands are answered there whatever a
// child does on the system bus.
std::unique_ptr<GuardClient> makeSocketClient(const std::string& path);

}  // namespace vespra
