// SPDX-License-Identifier: GPL-3.0-or-later
#include "administrator_helper.h"

#include <windows.h>
#include <shellapi.h>

#include "guard_contract.h"
#include "pipe_frames.h"
#include "pipe_link.h"
#include "service_program.h"

namespace vespra {
namespace {

constexpr int CallTimeoutMs = 10 * 1000;

}  // namespace

int authorizeAsAdministrator(const QString& token) {
    PipeLink link;
    const PipeAnswer answer = link.call(QString::fromLatin1(pipe::VouchCall), {token}, CallTimeoutMs);
    return answer.answered && answer.value.toBool() ? 0 : 1;
}

void* startAuthorizeHelper(const QString& token) {
    // The install's vespra.exe, beside the service's program: the one UAC
    // shows the parent, whichever copy of the window asks.
    const auto folder = serviceProgramFolder(contract::WindowsServiceName);
    if (!folder) return nullptr;
    const std::wstring program = (*folder / L"vespra.exe").wstring();
    const std::wstring parameters = L"--authorize " + token.toStdWString();
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    run.lpVerb = L"runas";
    run.lpFile = program.c_str();
    run.lpParameters = parameters.c_str();
    run.nShow = SW_HIDE;
    if (!ShellExecuteExW(&run)) return nullptr;
    return run.hProcess;
}

}  // namespace vespra
