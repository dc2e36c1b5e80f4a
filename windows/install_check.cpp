// SPDX-License-Identifier: GPL-3.0-or-later
// install_check [--make] FOLDER [UNINSTALL-COMMAND]: whether the installer
// may put the program in FOLDER, as its exit code (InstallFolderVerdict: 0
// yes, 3 to 7 why not; 2 a usage error); with --make, a FOLDER that may be
// installed in and is not there yet is made, with its rights from the
// start. The installer runs it from its own temporary folder before it runs
// or copies anything in FOLDER; UNINSTALL-COMMAND is the earlier install's,
// from its uninstall entry.
#include <windows.h>

#include <string>

#include "install_folder.h"

int wmain(int argc, wchar_t** argv) {
    const bool make = argc > 1 && std::wstring(argv[1]) == L"--make";
    if (make) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3) return 2;
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(argv[1], DWORD(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return 2;
    full.resize(length);
    const std::wstring earlier = argc == 3 ? vespra::folderOfUninstaller(argv[2]) : std::wstring();
    const vespra::InstallFolderFacts facts = vespra::readInstallFolder(full, earlier);
    const vespra::InstallFolderVerdict verdict = vespra::judgeInstallFolder(facts);
    if (verdict != vespra::InstallFolderVerdict::Installable || !make || facts.exists) return int(verdict);
    return int(vespra::makeInstallFolder(full));
}
