// SPDX-License-Identifier: GPL-3.0-or-later
#include "service_install.h"

#include "known_good.h"

#include <windows.h>
#include <sddl.h>

#include "guard_contract.h"
#include "message_text.h"
#include "wide_text.h"

namespace vespra {
namespace {

class Handle {
public:
    explicit Handle(SC_HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_) CloseServiceHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator SC_HANDLE() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    SC_HANDLE handle_;
};

// SYSTEM: query, start, stop, control; Administrators: everything; any
// account signed in: its status and its security descriptor (the window
// checks the pipe's server against the service's process).
constexpr const wchar_t* ServiceSecurity =
    L"D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;LCRC;;;AU)";

std::string failed(const char* what) {
    return formatMessage(VESPRA_TEXT("%1：%2"), {what, systemMessage(GetLastError())});
}

// The keys that let a service start in Safe Mode (Minimal) and in Safe Mode
// with Networking (Network): any account may restart into either from the
// sign-in screen, and a service not named there does not start.
constexpr const wchar_t* SafeBootKeys[] = {
    L"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Minimal\\vespra-guard",
    L"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Network\\vespra-guard",
};

std::string startInSafeMode() {
    for (const wchar_t* path : SafeBootKeys) {
        HKEY key = nullptr;
        LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                         nullptr, &key, nullptr);
        if (status == ERROR_SUCCESS) {
            static constexpr wchar_t Kind[] = L"Service";
            status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Kind), sizeof(Kind));
            RegCloseKey(key);
        }
        if (status != ERROR_SUCCESS)
            return formatMessage(VESPRA_TEXT("无法让服务 vespra-guard 在安全模式下也启动：%1"),
                                 {systemMessage(DWORD(status))});
    }
    return {};
}

std::string notInSafeMode() {
    for (const wchar_t* path : SafeBootKeys) {
        const LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return formatMessage(VESPRA_TEXT("无法删除服务 vespra-guard 的安全模式设置：%1"),
                                 {systemMessage(DWORD(status))});
    }
    return {};
}

std::string start(SC_HANDLE service) {
    // The service manager's lock is held while it starts the automatic
    // services, and a first start in a new machine may be slow: asked again.
    for (int i = 0; i < 60; ++i) {
        if (StartServiceW(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING) return {};
        if (GetLastError() != ERROR_SERVICE_DATABASE_LOCKED && GetLastError() != ERROR_SERVICE_REQUEST_TIMEOUT) break;
        Sleep(500);
    }
    return failed(VESPRA_TEXT("无法启动服务 vespra-guard"));
}

}  // namespace

std::string installService(const std::wstring& program) {
    Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE | SC_MANAGER_CONNECT));
    if (!manager) return failed(VESPRA_TEXT("无法打开服务管理器"));
    const std::wstring path = L"\"" + program + L"\"";
    SC_HANDLE made = CreateServiceW(manager, contract::WindowsServiceName, L"钟卫计时服务 (vespra-guard)",
                                    SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                    SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!made && GetLastError() == ERROR_SERVICE_EXISTS) {
        // An upgrade: the same service, its program where this one is.
        made = OpenServiceW(manager, contract::WindowsServiceName, SERVICE_ALL_ACCESS);
        if (!made) return failed(VESPRA_TEXT("无法打开服务 vespra-guard"));
        if (!ChangeServiceConfigW(made, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                  path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
            CloseServiceHandle(made);
            return failed(VESPRA_TEXT("无法更改服务 vespra-guard"));
        }
    }
    if (!made) return failed(VESPRA_TEXT("无法建立服务 vespra-guard"));
    Handle service(made);
    std::wstring text = L"每天的使用时间：在孩子的账户够不到的地方计时，时间到了就关机。";
    SERVICE_DESCRIPTIONW description{text.data()};
    ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description);
    SC_ACTION actions[3] = {{SC_ACTION_RESTART, 1000}, {SC_ACTION_RESTART, 1000}, {SC_ACTION_RESTART, 1000}};
    SERVICE_FAILURE_ACTIONSW failure{};
    failure.dwResetPeriod = 24 * 3600;
    failure.cActions = 3;
    failure.lpsaActions = actions;
    if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure))
        return failed(VESPRA_TEXT("无法设定服务 vespra-guard 失败后的重启"));
    // Its own DACL: by default every interactive user may also send it
    // user-defined controls (each one a full listing of the sessions); here
    // users may see its state and nothing else; SYSTEM and Administrators
    // keep what they had.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ServiceSecurity, SDDL_REVISION_1, &descriptor, nullptr))
        return failed(VESPRA_TEXT("无法建立服务 vespra-guard 的访问权限"));
    const BOOL secured = SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    if (!secured) return failed(VESPRA_TEXT("无法设定服务 vespra-guard 的访问权限"));
    // A stop with an exit code other than 0 restarts it too, not only a
    // crash. Best effort: a service manager without the flag (wine) still
    // restarts the guard after a crash.
    SERVICE_FAILURE_ACTIONS_FLAG onAnyFailure{TRUE};
    ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onAnyFailure);
    if (std::string refused = startInSafeMode(); !refused.empty()) return refused;
    // Started through the handle it was made with (another may not see it yet).
    return start(service);
}

std::string startService() {
    Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return failed(VESPRA_TEXT("无法打开服务管理器"));
    Handle service(OpenServiceW(manager, contract::WindowsServiceName, SERVICE_START));
    if (!service) return failed(VESPRA_TEXT("无法打开服务 vespra-guard"));
    return start(service);
}

std::string stopService() {
    Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return failed(VESPRA_TEXT("无法打开服务管理器"));
    Handle service(OpenServiceW(manager, contract::WindowsServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? std::string()
                                                              : failed(VESPRA_TEXT("无法打开服务 vespra-guard"));
    SERVICE_STATUS status{};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status) && GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        return failed(VESPRA_TEXT("无法停止服务 vespra-guard"));
    for (int i = 0; i < 300; ++i) {
        if (!QueryServiceStatus(service, &status) || status.dwCurrentState == SERVICE_STOPPED) return {};
        Sleep(100);
    }
    return VESPRA_TEXT("服务 vespra-guard 半分钟内没有停下来。");
}

std::string uninstallService() {
    if (std::string stopped = stopService(); !stopped.empty()) return stopped;
    Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return failed(VESPRA_TEXT("无法打开服务管理器"));
    Handle service(OpenServiceW(manager, contract::WindowsServiceName, DELETE));
    if (!service)
        return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? notInSafeMode()
                                                              : failed(VESPRA_TEXT("无法打开服务 vespra-guard"));
    if (!DeleteService(service) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
        return failed(VESPRA_TEXT("无法删除服务 vespra-guard"));
    // A later install starts as a first one, on the store it finds or makes.
    forgetKnownGood();
    return notInSafeMode();
}

}  // namespace vespra
