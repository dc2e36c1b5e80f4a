// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_rights.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>

namespace vespra {
namespace {

// TrustedInstaller's service SID, which owns what Windows itself installs.
constexpr const wchar_t* TrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

std::string sidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return "?";
    std::string out;
    for (const wchar_t* c = text; *c; ++c) out.push_back(char(*c));  // a SID's text is ASCII
    LocalFree(text);
    return out;
}

// What lets an account change a folder's contents or its rights.
constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                    FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                    GENERIC_ALL | MAXIMUM_ALLOWED;

}  // namespace

bool isTrustedAccount(PSID sid) {
    if (!sid || !IsValidSid(sid)) return false;
    if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
    PSID installer = nullptr;
    if (ConvertStringSidToSidW(TrustedInstaller, &installer)) {
        const bool same = EqualSid(sid, installer);
        LocalFree(installer);
        if (same) return true;
    }
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_USER) unsigned char user[256];
    DWORD size = 0;
    const bool self = GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
                      EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
    CloseHandle(token);
    return self;
}

namespace {

// What lets an account move a folder or what is in it, or give itself the right to.
constexpr ACCESS_MASK MoveRights = DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | MAXIMUM_ALLOWED;

// The untrusted owner, and the accounts whose allow entries give one of
// rights; entries only for what is made inside (inherit-only) too when
// belowToo.
std::vector<std::string> untrustedHolders(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK rights, bool belowToo) {
    std::vector<std::string> writers;
    const auto add = [&](PSID sid) {
        const std::string text = sidText(sid);
        if (std::find(writers.begin(), writers.end(), text) == writers.end()) writers.push_back(text);
    };
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !isTrustedAccount(owner)) {
        if (owner)
            add(owner);
        else
            writers.push_back("?");
    }
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) {
        writers.push_back("S-1-1-0");
        return writers;
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) continue;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        if (!belowToo && (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (!(allowed->Mask & rights)) continue;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        // CREATOR OWNER stands for whoever makes something inside: writing inside was checked already.
        if (isTrustedAccount(sid) || IsWellKnownSid(sid, WinCreatorOwnerSid)) continue;
        add(sid);
    }
    return writers;
}

// The descriptor of a folder or file on disk, read without following a link.
template <class Read>
std::vector<std::string> ofPath(const std::wstring& path, Read read) {
    HANDLE handle =
        CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {"?"};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, nullptr, nullptr, &descriptor);
    CloseHandle(handle);
    if (got != ERROR_SUCCESS) return {"?"};
    std::vector<std::string> holders = read(descriptor);
    LocalFree(descriptor);
    return holders;
}

}  // namespace

std::vector<std::string> untrustedWriters(PSECURITY_DESCRIPTOR descriptor) {
    // Entries only for what is made inside count too: what is made inside is the folder's.
    return untrustedHolders(descriptor, WriteRights, true);
}

std::vector<std::string> untrustedMovers(PSECURITY_DESCRIPTOR descriptor) {
    return untrustedHolders(descriptor, MoveRights, false);
}

std::vector<std::string> untrustedMoversOf(const std::wstring& path) { return ofPath(path, untrustedMovers); }

std::vector<std::string> untrustedWritersOf(const std::wstring& path) { return ofPath(path, untrustedWriters); }

}  // namespace vespra
