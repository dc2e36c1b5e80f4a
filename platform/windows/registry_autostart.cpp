// SPDX-License-Identifier: GPL-3.0-or-later
#include "registry_autostart.h"

#include <string>

#include "message_text.h"
#include "vespra_error.h"
#include "wide_text.h"

namespace vespra {

namespace {

// The value as it stands, or empty when it cannot be read.
std::wstring currentValue(HKEY root, const wchar_t* keyName, const wchar_t* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    std::wstring value(1024, L'\0');
    DWORD type = 0, bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LSTATUS status =
        RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

}  // namespace

void RegistryAutostart::writeEntry(const std::filesystem::path& executable) {
    // Written only when it differs: an account that may not write the
    // machine's key (a child's) finds the installer's entry and is content.
    if (currentValue(root_, RunKey, RunValue) == executable.wstring()) return;
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(root_, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const std::wstring value = executable.wstring();
        status = RegSetValueExW(key, RunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS)
        throw VespraError(formatMessage(
            VESPRA_TEXT(
                "无法写入开机自动启动项（注册表 HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run "
                "的“Vespra”）：%1。本程序仍在计时，但下次登录时不会自动启动；请以管理员身份运行一次本程序。"),
            {systemMessage(static_cast<DWORD>(status))}));
}

}  // namespace vespra
