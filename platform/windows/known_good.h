// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vespra {

// What the guard last started with, kept where only an administrator (or
// SYSTEM) writes, HKEY_LOCAL_MACHINE\SOFTWARE\Vespra\Guard: a guard whose
// settings file or store is gone or unreadable at a later start still
// counts from it and powers off at zero, never runs on counting nothing.
struct KnownGood {
    // The machine's daily allowance, mm:ss.
    std::string allowance;
    // ShutdownCommand's words, when vespra.ini gave one; none otherwise.
    std::vector<std::string> shutdownCommand;
    // TimeZone, the zone the day follows; empty for the system's.
    std::string timeZone;
    bool operator==(const KnownGood&) const = default;
};

// Where it is kept (a test's own key under HKEY_CURRENT_USER).
struct KnownGoodPlace {
    HKEY root = HKEY_LOCAL_MACHINE;
    std::wstring key = L"SOFTWARE\\Vespra\\Guard";
};

// Nothing when no earlier start kept one (a first start).
std::optional<KnownGood> readKnownGood(const KnownGoodPlace& place = {});
// Throws VespraError naming the key.
void keepKnownGood(const KnownGood& known, const KnownGoodPlace& place = {});
// At uninstall: a later install starts as a first one.
void forgetKnownGood(const KnownGoodPlace& place = {});

}  // namespace vespra
