// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "folder_rights.h"

namespace vespra {

// What the installer checks of the program's folder before it runs or
// copies anything there: its programs and DLLs run as SYSTEM, so a folder
// someone else made first, or could move away and put another in its place,
// is not installed in.
struct InstallFolderFacts {
    bool exists = false;
    // It is where an earlier install of this program put itself (the
    // uninstall entry, which only an administrator writes, names it).
    bool earlierInstall = false;
    // Who else may write in it (when it exists).
    std::vector<std::string> writers;
    // The first folder of its path that is a link (a junction, a symbolic
    // link) to somewhere else; empty when none is.
    std::wstring link;
    // The first folder above it that another account may move or
    // re-permission, and who; empty when none.
    std::wstring movableAbove;
    std::vector<std::string> movers;
};

enum class InstallFolderVerdict {
    Installable = 0,
    // Exit codes of the installer's check, one for each of its messages.
    MadeByAnother = 3,
    EarlierInstallWritable = 4,
    Link = 5,
    MovableAbove = 6,
    Unreadable = 7,
};

InstallFolderVerdict judgeInstallFolder(const InstallFolderFacts& facts);

// The folder an earlier install's uninstall command ("\"C:\\…\\uninstall.exe\"") is in; empty when none.
std::wstring folderOfUninstaller(const std::wstring& uninstallString);

// The facts of a folder on disk (a full path), read without following any link.
struct InstallFolderReaders {
    RightsReader writers = untrustedWritersOf;
    RightsReader movers = untrustedMoversOf;
};
InstallFolderFacts readInstallFolder(const std::wstring& folder, const std::wstring& earlierFolder,
                                     const InstallFolderReaders& readers = {});

// Makes a folder judged installable and not there yet, and each folder of
// its path that is not there either, each with Program Files' rights from
// its making (owner Administrators; SYSTEM and Administrators full, Users
// read and run, nothing inherited): none is ever another account's to move,
// not for a moment. A folder there already, or one of its path that
// someone made meanwhile, is MadeByAnother; another failure, Unreadable.
InstallFolderVerdict makeInstallFolder(const std::wstring& folder);

}  // namespace vespra
