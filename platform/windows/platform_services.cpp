// SPDX-License-Identifier: GPL-3.0-or-later
// Windows halves: the Run value under HKEY_LOCAL_MACHINE, and the shutdown
// tool started hidden through the shell, not waited for.
#include "platform_services.h"

#include <windows.h>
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

// A process of the same account may open this one on Windows; what keeps a
// child out there is a standard account for the child and the Program Files
// folder the installer puts the program in.
void keepFromOtherProcesses() {}

}  // namespace vespra
