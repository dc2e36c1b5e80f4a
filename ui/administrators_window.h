// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vespra {

// vespra.exe --administrator, started elevated (UAC) by a window's
// "管理员验证…": the family dialog over this process's own connection to the
// guard, which takes an elevated administrator's connection as the parent's
// in every call. The exit status: 0 once closed, 1 when the guard cannot be
// reached or this process is not an elevated administrator's.
int showAdministratorsWindow();

}  // namespace vespra
