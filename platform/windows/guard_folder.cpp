// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>
#include <shlobj.h>

#include <system_error>

#include "folder_rights.h"
#include "message_text.h"
#include "path_text.h"
#include "vespra_error.h"
#include "wide_text.h"

namespace vespra {
namespace {

// Owner Administrators; SYSTEM and Administrators alone, for the folder and
// what is made in it; nothing inherited from above.
constexpr const wchar_t* FolderSecurity = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr const wchar_t* FolderRightsOnly = L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

class Descriptor {
public:
    explicit Descriptor(const wchar_t* sddl) {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr);
    }
    ~Descriptor() { LocalFree(descriptor_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }
    PACL dacl() const {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted);
        return dacl;
    }
    PSID owner() const {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        GetSecurityDescriptorOwner(descriptor_, &owner, &defaulted);
        return owner;
    }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// SYSTEM has these; an elevated administrator has them but not enabled:
// taking a folder another account owns, whatever its DACL says, needs them.
void enableTakeOverPrivileges() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    for (const wchar_t* name : {L"SeTakeOwnershipPrivilege", L"SeRestorePrivilege", L"SeBackupPrivilege"}) {
        TOKEN_PRIVILEGES privileges{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
        if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// Opened as itself: a link is not followed.
HANDLE openItself(const std::filesystem::path& path, DWORD access) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::string quoted(const std::filesystem::path& path) { return "“" + pathText(path) + "”"; }

std::filesystem::path setAside(const std::filesystem::path& file) {
    for (int n = 1; n < 100; ++n) {
        std::filesystem::path aside = file;
        aside += L".refused-" + std::to_wstring(n);
        if (MoveFileExW(file.c_str(), aside.c_str(), 0)) return aside;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    throw VespraError(formatMessage(VESPRA_TEXT("文件%1不是管理员的（可能是别的账户放进来的），无法把它移开：%2"),
                                    {quoted(file), systemMessage(GetLastError())}));
}

}  // namespace

std::filesystem::path guardFolder() {
    PWSTR programData = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData)))
        throw VespraError(VESPRA_TEXT("无法确定 ProgramData 文件夹在哪里。"));
    const std::filesystem::path folder = std::filesystem::path(programData) / L"Vespra";
    CoTaskMemFree(programData);
    return folder;
}

namespace {

// Makes the folder with the guard's descriptor; false when something is there already.
bool makeFolder(const std::filesystem::path& folder, const Descriptor& wanted) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, wanted.get(), FALSE};
    if (CreateDirectoryW(folder.c_str(), &attributes)) return true;
    if (GetLastError() == ERROR_INVALID_OWNER) {
        // A token that may not name Administrators the owner (one not elevated): the rights alone.
        const Descriptor rightsOnly(FolderRightsOnly);
        attributes.lpSecurityDescriptor = rightsOnly.get();
        if (CreateDirectoryW(folder.c_str(), &attributes)) return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        throw VespraError(
            formatMessage(VESPRA_TEXT("无法建立文件夹%1：%2"), {quoted(folder), systemMessage(GetLastError())}));
    return false;
}

// Another account's folder, renamed whole beside itself: a program of theirs
// that holds it (or a file in it) open without letting it be moved keeps it
// where it is, and the guard's folder is then refused.
std::filesystem::path moveFolderAside(const std::filesystem::path& folder) {
    for (int n = 1; n < 100; ++n) {
        std::filesystem::path aside = folder;
        aside += L".refused-" + std::to_wstring(n);
        if (MoveFileExW(folder.c_str(), aside.c_str(), 0)) return aside;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    throw VespraError(formatMessage(VESPRA_TEXT("文件夹%1是别的账户先建的（它可以改动里面的东西），无法把它整个移开："
                                                "%2。请关掉用着它的程序（或者重新启动），再安装一次。"),
                                    {quoted(folder), systemMessage(GetLastError())}));
}

}  // namespace

GuardFolderTaken protectGuardFolder(const std::filesystem::path& folder, RightsReader readRights) {
    GuardFolderTaken taken;
    enableTakeOverPrivileges();
    const Descriptor wanted(FolderSecurity);
    if (!wanted.get())
        throw VespraError(formatMessage(VESPRA_TEXT("无法建立文件夹%1的访问权限：%2"),
                                        {quoted(folder), systemMessage(GetLastError())}));
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (makeFolder(folder, wanted)) {
        taken.made = true;
        return taken;
    }

    Handle opened(openItself(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER));
    if (!opened.valid())
        throw VespraError(
            formatMessage(VESPRA_TEXT("无法打开文件夹%1：%2"), {quoted(folder), systemMessage(GetLastError())}));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(opened.get(), &information))
        throw VespraError(
            formatMessage(VESPRA_TEXT("无法读取文件夹%1：%2"), {quoted(folder), systemMessage(GetLastError())}));
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        throw VespraError(formatMessage(VESPRA_TEXT("%1是一个指向别处的链接，不是计时服务自己的文件夹（可能是别的账户做"
                                                    "的），没有使用它。请删除它，再安装一次。"),
                                        {quoted(folder)}));
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw VespraError(formatMessage(VESPRA_TEXT("%1是一个文件，不是文件夹，没有使用它。请删除它，再安装一次。"),
                                        {quoted(folder)}));
    if (!readRights(folder.wstring()).empty()) {
        // Not the install's: whatever it holds, and whoever has a handle in it, goes with it.
        opened.close();
        taken.movedAside = moveFolderAside(folder);
        if (!makeFolder(folder, wanted))
            throw VespraError(formatMessage(
                VESPRA_TEXT("文件夹%1刚移开又被别的程序建了一个：没有使用它。请再安装一次。"), {quoted(folder)}));
        taken.made = true;
        return taken;
    }
    // The rights are set each time.
    const DWORD set =
        SetSecurityInfo(opened.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, wanted.dacl(), nullptr);
    if (set != ERROR_SUCCESS)
        throw VespraError(
            formatMessage(VESPRA_TEXT("无法设定文件夹%1的访问权限：%2"), {quoted(folder), systemMessage(set)}));

    const auto unlisted = [&folder] {
        return VespraError(formatMessage(VESPRA_TEXT("无法列出文件夹%1里的文件：%2。没有使用它。"),
                                         {quoted(folder), systemMessage(GetLastError())}));
    };
    WIN32_FIND_DATAW entry{};
    const std::filesystem::path pattern = folder / L"*";
    // A folder always lists "." at least: a listing that fails is never taken for an empty one.
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) throw unlisted();
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L".." || name.find(L".refused-") != std::wstring::npos) continue;
        // A file a standard account may have made or may change: a link, an owner
        // other than SYSTEM or Administrators, or rights that let another write it.
        const std::filesystem::path file = folder / name;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !readRights(file.wstring()).empty())
            taken.setAside.push_back(setAside(file));
    } while (FindNextFileW(search, &entry));
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) {
        SetLastError(ended);
        throw unlisted();
    }
    return taken;
}

void ownByAdministrators(const std::filesystem::path& file) {
    const Descriptor wanted(FolderSecurity);
    const Handle opened(openItself(file, WRITE_OWNER));
    const DWORD set = opened.valid() ? SetSecurityInfo(opened.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                                       wanted.owner(), nullptr, nullptr, nullptr)
                                     : GetLastError();
    if (set != ERROR_SUCCESS)
        throw VespraError(
            formatMessage(VESPRA_TEXT("无法把文件%1的所有者设为管理员：%2"), {quoted(file), systemMessage(set)}));
}

std::string randomDbPassword() {
    unsigned char bytes[16];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw VespraError(VESPRA_TEXT("无法为设置文件生成随机的数据库密码（DbPassword）。"));
    static constexpr char Hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes) {
        key.push_back(Hex[byte >> 4]);
        key.push_back(Hex[byte & 15]);
    }
    return key;
}

}  // namespace vespra
