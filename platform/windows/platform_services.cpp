// Windows halves: the Run value under HKEY_LOCAL_MACHINE, and the shutdown
// tool started hidden through the shell, not waited for.
#include "platform_services.h"

#include <windows.h>
#include <shellapi.h>

#include "vespra_error.h"

namespace vespra {
namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

class RegistryAutostart final : public Autostart {
public:
    void writeEntry(const std::filesystem::path& executable) override {
        HKEY key = nullptr;
        const wchar_t* runKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
        LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, runKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                                         nullptr, &key, nullptr);
        if (status == ERROR_SUCCESS) {
            const std::wstring value = executable.wstring();
            status = RegSetValueExW(key, L"Vespra", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
        if (status != ERROR_SUCCESS)
            throw VespraError("无法写入开机自动启动项（注册表 HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\"
                              "CurrentVersion\\Run 的“Vespra”）：没有写入权限。本程序仍在计时，但下次登录时不会自动启动。");
    }
};

class ShellLauncher final : public ShutdownLauncher {
public:
    explicit ShellLauncher(std::vector<std::string> command) : command_(std::move(command)) {}
    void launch() override {
        if (command_.empty()) return;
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

}  // namespace vespra
