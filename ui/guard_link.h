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
// vespra.exe --authorize TOKEN, started elevated (UAC) by the window's
// "管理员验证…" or by vespractl.exe: the administrator's elevated token
// redeems TOKEN, which the guard issued to the asking connection alone.
// 0 when the guard took it.
int authorizeAsAdministrator(const QString& token);
// Starts the install's vespra.exe (beside the service's program, never this
// copy's folder) elevated with --authorize TOKEN,
// UAC asking on the secure desktop; the helper's process, or null when it
// could not start (refused, cancelled).
void* startAuthorizeHelper(const QString& token);
#endif

}  // namespace vespra
