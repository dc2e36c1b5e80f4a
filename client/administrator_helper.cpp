// SPDX-License-Identifier: GPL-3.0-or-later
#include "administrator_helper.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "guard_contract.h"
#include "service_program.h"

namespace vespra {

bool startAdministratorsWindow() {
    // The install's vespra.exe, beside the service's program: the one UAC
    // shows the parent, whichever copy of the window asks.
    const auto folder = serviceProgramFolder(contract::WindowsServiceName);
    if (!folder) return false;
    const std::wstring program = (*folder / L"vespra.exe").wstring();
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOASYNC;
    run.lpVerb = L"runas";
    run.lpFile = program.c_str();
    run.lpParameters = L"--administrator";
    run.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&run) != FALSE;
}

}  // namespace vespra
