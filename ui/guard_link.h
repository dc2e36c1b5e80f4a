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

#ifdef _WIN32
// vespra.exe --authorize, started elevated (UAC) by the window's
// "管理员验证…": the administrator's token vouches for this session's window.
// 0 when the guard took it.
int authorizeAsAdministrator();
#endif

}  // namespace vespra
