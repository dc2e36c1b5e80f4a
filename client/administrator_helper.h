// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vespra {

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

}  // namespace vespra
