// SPDX-License-Identifier: GPL-3.0-or-later
// Windows halves: the Run value under HKEY_LOCAL_MACHINE, and the shutdown
// tool started hidden through the shell, not waited for.
#include "platform_services.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include "registry_autostart.h"
#include "wide_text.h"

namespace vespra {
namespace {

class ShellLauncher final : public ShutdownLauncher {
public:
    explicit ShellLauncher(std::vector<std::string> command) : command_(std::move(command)) {}
    void launch() override {
        if (command_.empty()) return;
        // " -s -t 0": each argument after a space, the leading one included.
        std::wstring parameters;
        for (std::size_t i = 1; i < command_.size(); ++i) parameters += L" " + wide(command_[i]);
        ShellExecuteW(nullptr, L"open", wide(command_[0]).c_str(), parameters.c_str(), nullptr, SW_HIDE);
    }

private:
    std::vector<std::string> command_;
};

}  // namespace

std::unique_ptr<Autostart> makeAutostart() { return std::make_unique<RegistryAutostart>(); }

std::unique_ptr<ShutdownLauncher> makeShutdownLauncher(std::vector<std::string> command) {
    return std::make_unique<ShellLauncher>(std::move(command));
}

// The process's own DACL: SYSTEM and Administrators may do anything; its
// owner (OWNER RIGHTS, which also takes away the owner's implicit right to
// change the DACL) only wait for it and ask its name, so that another
// process of the same account can neither read nor write this one's memory
// nor end it, as not being dumpable does on Linux.
void keepFromOtherProcesses() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x101000;;;OW)",
                                                              SDDL_REVISION_1, &descriptor, nullptr))
        return;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
}

}  // namespace vespra
