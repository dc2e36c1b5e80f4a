#include "registry_autostart.h"

#include <string>

#include "vespra_error.h"
#include "wide_text.h"

namespace vespra {

void RegistryAutostart::writeEntry(const std::filesystem::path& executable) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(root_, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const std::wstring value = executable.wstring();
        status = RegSetValueExW(key, RunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS)
        throw VespraError("无法写入开机自动启动项（注册表 HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\windows\\"
                          "CurrentVersion\\Run 的“Vespra”）：" +
                          systemMessage(static_cast<DWORD>(status)) +
                          "。本程序仍在计时，但下次登录时不会自动启动；请以管理员身份运行一次本程序。");
}

}  // namespace vespra
