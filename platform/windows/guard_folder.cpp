// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <system_error>

#include "path_text.h"
#include "vespra_error.h"
#include "wide_text.h"

namespace vespra {

std::filesystem::path guardFolder() {
    PWSTR programData = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData)))
        throw VespraError("无法确定 ProgramData 文件夹在哪里。");
    const std::filesystem::path folder = std::filesystem::path(programData) / L"Vespra";
    CoTaskMemFree(programData);
    return folder;
}

void protectGuardFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw VespraError("无法建立文件夹“" + pathText(folder) + "”：" + error.message());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        throw VespraError("无法建立文件夹“" + pathText(folder) + "”的访问权限：" + systemMessage(GetLastError()));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring path = folder.wstring();
    const DWORD result = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, dacl, nullptr);
    LocalFree(descriptor);
    if (result != ERROR_SUCCESS)
        throw VespraError("无法设定文件夹“" + pathText(folder) + "”的访问权限：" + systemMessage(result));
}

}  // namespace vespra
