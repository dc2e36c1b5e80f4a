// SPDX-License-Identifier: GPL-3.0-or-later
#include "service_program.h"

#include <windows.h>

#include <cwctype>
#include <vector>

namespace vespra {

std::optional<std::filesystem::path> programOfServiceLine(const std::wstring& line) {
    std::wstring program;
    if (!line.empty() && line.front() == L'"') {
        const std::size_t end = line.find(L'"', 1);
        if (end == std::wstring::npos) return std::nullopt;
        program = line.substr(1, end - 1);
    } else {
        std::wstring lower = line;
        for (wchar_t& c : lower) c = wchar_t(std::towlower(c));
        const std::size_t exe = lower.find(L".exe");
        if (exe == std::wstring::npos) return std::nullopt;
        program = line.substr(0, exe + 4);
    }
    // The kernel's own spelling of a path, as some installers write it.
    if (program.rfind(L"\\??\\", 0) == 0) program.erase(0, 4);
    const std::filesystem::path path(program);
    // "C:\..." only: not relative, not a share, not a device.
    if (program.size() < 4 || !std::iswalpha(program[0]) || program[1] != L':' || program[2] != L'\\')
        return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> serviceProgramFolder(const wchar_t* service) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return std::nullopt;
    SC_HANDLE opened = OpenServiceW(manager, service, SERVICE_QUERY_CONFIG);
    std::optional<std::filesystem::path> folder;
    DWORD needed = 0;
    if (opened && !QueryServiceConfigW(opened, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::vector<unsigned char> buffer(needed);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        if (QueryServiceConfigW(opened, config, needed, &needed) && config->lpBinaryPathName)
            if (const auto program = programOfServiceLine(config->lpBinaryPathName)) folder = program->parent_path();
    }
    if (opened) CloseServiceHandle(opened);
    CloseServiceHandle(manager);
    return folder;
}

}  // namespace vespra
