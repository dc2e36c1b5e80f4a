// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no guard: the window always counts by itself.
#include "guard_link.h"

namespace vespra {

std::optional<ControlFactory> guardControl(bool) { return std::nullopt; }

}  // namespace vespra
