// SPDX-License-Identifier: GPL-3.0-or-later
#include "install_folder.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <vector>

namespace vespra {
namespace {

// A full path without a trailing separator, "C:\\" kept whole.
std::wstring trimmed(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

// Two paths name one folder, as Windows compares names: in either case.
bool sameFolder(const std::wstring& a, const std::wstring& b) {
    const std::wstring x = trimmed(a), y = trimmed(b);
    return x.size() == y.size() &&
           CompareStringOrdinal(x.c_str(), int(x.size()), y.c_str(), int(y.size()), TRUE) == CSTR_EQUAL;
}

// The folder a folder is in; empty above a drive's root ("C:\\").
std::wstring parentOf(const std::wstring& path) {
    if (path.size() <= 3) return {};
    const std::size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos) return {};
    return cut <= 2 ? path.substr(0, 3) : path.substr(0, cut);
}

}  // namespace

InstallFolderVerdict judgeInstallFolder(const InstallFolderFacts& facts) {
    const auto unread = [](const std::vector<std::string>& accounts) {
        return std::find(accounts.begin(), accounts.end(), "?") != accounts.end();
    };
    if (!facts.link.empty()) return InstallFolderVerdict::Link;
    if (unread(facts.movers) || unread(facts.writers)) return InstallFolderVerdict::Unreadable;
    if (!facts.movableAbove.empty()) return InstallFolderVerdict::MovableAbove;
    if (!facts.exists) return InstallFolderVerdict::Installable;
    if (!facts.earlierInstall) return InstallFolderVerdict::MadeByAnother;
    if (!facts.writers.empty()) return InstallFolderVerdict::EarlierInstallWritable;
    return InstallFolderVerdict::Installable;
}

std::wstring folderOfUninstaller(const std::wstring& uninstallString) {
    std::wstring program = uninstallString;
    if (program.size() >= 2 && program.front() == L'"') {
        const std::size_t end = program.find(L'"', 1);
        if (end == std::wstring::npos) return {};
        program = program.substr(1, end - 1);
    }
    const std::size_t cut = program.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : program.substr(0, cut);
}

InstallFolderFacts readInstallFolder(const std::wstring& folder, const std::wstring& earlierFolder,
                                     const InstallFolderReaders& readers) {
    InstallFolderFacts facts;
    const std::wstring path = trimmed(folder);
    facts.earlierInstall = !earlierFolder.empty() && sameFolder(earlierFolder, path);
    // From the folder up to its drive's root: each that exists.
    bool first = true;
    for (std::wstring at = path; !at.empty(); at = parentOf(at), first = false) {
        const DWORD attributes = GetFileAttributesW(at.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;  // not made yet
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            facts.link = at;
            return facts;
        }
        if (first) {
            facts.exists = true;
            facts.writers = readers.writers(at);
        } else if (facts.movableAbove.empty()) {
            std::vector<std::string> movers = readers.movers(at);
            if (!movers.empty()) {
                facts.movableAbove = at;
                facts.movers = std::move(movers);
            }
        }
    }
    return facts;
}

InstallFolderVerdict makeInstallFolder(const std::wstring& folder) {
    // Asked for only once the folder was judged not there: there now, someone else made it.
    std::vector<std::wstring> missing;
    for (std::wstring at = trimmed(folder); !at.empty(); at = parentOf(at)) {
        if (GetFileAttributesW(at.c_str()) != INVALID_FILE_ATTRIBUTES) break;
        missing.push_back(at);
    }
    if (missing.empty() || missing.front() != trimmed(folder)) return InstallFolderVerdict::MadeByAnother;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &descriptor, nullptr))
        return InstallFolderVerdict::Unreadable;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    InstallFolderVerdict verdict = InstallFolderVerdict::Installable;
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        if (CreateDirectoryW(at->c_str(), &attributes)) continue;
        verdict = GetLastError() == ERROR_ALREADY_EXISTS ? InstallFolderVerdict::MadeByAnother
                                                         : InstallFolderVerdict::Unreadable;
        break;
    }
    LocalFree(descriptor);
    return verdict;
}

}  // namespace vespra
