// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vespra {

// SYSTEM, Administrators and TrustedInstaller, the accounts a standard
// account cannot be, and the account this program runs as (SYSTEM for the
// guard, the installing administrator for its setup): the only owners and
// writers the guard's files may have.
bool isTrustedAccount(PSID sid);

// Who else may change what a security descriptor guards: the accounts
// (as SIDs in text, "S-1-5-32-545") whose allow entries give a right to
// write, add, delete or re-permission, and the owner when it is not a trusted
// account (an owner may always rewrite the DACL). Empty when only trusted
// accounts may. A descriptor without a DACL gives everyone everything:
// "S-1-1-0".
std::vector<std::string> untrustedWriters(PSECURITY_DESCRIPTOR descriptor);

// The same, of a folder or file on disk, read without following a link;
// {"?"} when its rights cannot be read.
std::vector<std::string> untrustedWritersOf(const std::wstring& path);
using RightsReader = std::vector<std::string> (*)(const std::wstring& path);

// Who else may move a folder (rename it, or what is in it) or re-permission
// it: the untrusted owner, and the accounts whose entries for the folder
// itself give DELETE, FILE_DELETE_CHILD, WRITE_DAC or WRITE_OWNER. Adding a
// folder (what every account may do in C:\) moves nothing.
std::vector<std::string> untrustedMovers(PSECURITY_DESCRIPTOR descriptor);
std::vector<std::string> untrustedMoversOf(const std::wstring& path);

}  // namespace vespra
