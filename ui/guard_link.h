// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "cls.h"

namespace vespra {

// Where the window finds a guard to show: the control for a window that is
// the guard's face when the guard counts (the guard owns its name on the
// system bus, or this program has no store of its own), else empty and the
// window counts by itself. On Linux the guard is on the system bus; on
// Windows it is the service vespra-guard, on its named pipe.
std::optional<ControlFactory> guardControl(bool ownStoreExists);

}  // namespace vespra
