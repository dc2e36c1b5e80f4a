// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vespra {

// Starts the install's vespra.exe (beside the service's program, never the
// asking copy's folder, where a child's copy could sit beside a DLL of the
// child's) elevated with --administrator, UAC asking on the secure desktop:
// the administrator's own window for the family, which makes each change
// itself over its own connection. Nothing is lent to the window that asked.
// False when it could not start (refused, cancelled, no service).
bool startAdministratorsWindow();

}  // namespace vespra
