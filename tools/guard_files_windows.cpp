// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard_files_windows.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "guard_folder.h"
#include "kept_zone.h"
#include "message_text.h"
#include "translations.h"
#include "path_text.h"
#include "settings_file.h"
#include "vespra_error.h"
#include "wide_text.h"

namespace vespra {
namespace {

// The system's zone now, as Windows names it ("China Standard Time"); empty when it cannot tell.
std::string systemZoneKey() {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return {};
    return utf8(zone.TimeZoneKeyName);
}

// Whether name may be written as vespra.ini's TimeZone: a value the settings
// file takes (no line of its own, no other key), naming a zone this machine knows.
bool isKnownZoneName(const std::string& name) {
    try {
        return parseSettings("TimeZone=" + name, "TimeZone").timeZone == name && zoneNamed(name).has_value();
    } catch (const VespraError&) {
        return false;
    }
}

// Made anew (never over one that is there), or added to its end.
void writeSettings(const std::filesystem::path& file, const std::string& text, bool made) {
    std::FILE* out = _wfopen(file.c_str(), made ? L"wbx" : L"ab");
    if (!out) throw VespraError(formatMessage(VESPRA_TEXT("无法写入设置文件“%1”。"), {pathText(file)}));
    const bool written = std::fputs(text.c_str(), out) >= 0;
    if (std::fclose(out) != 0 || !written)
        throw VespraError(formatMessage(VESPRA_TEXT("无法写入设置文件“%1”。"), {pathText(file)}));
}

// The whole file anew: written beside it, then moved over it, so that a
// failure leaves the one there as it was.
void replaceSettings(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path building = file;
    building += L".new";
    std::error_code error;
    std::filesystem::remove(building, error);
    writeSettings(building, text, true);
    ownByAdministrators(building);
    if (!MoveFileExW(building.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::filesystem::remove(building, error);
        throw VespraError(formatMessage(VESPRA_TEXT("无法写入设置文件“%1”。"), {pathText(file)}));
    }
}

}  // namespace

std::filesystem::path prepareWindowsGuardFiles(const std::filesystem::path& folder, const std::string& chosenZone) {
    if (!chosenZone.empty()) {
        // Refused before anything is changed: a zone this machine does not know.
        if (!isKnownZoneName(chosenZone))
            throw VespraError(formatMessage(
                VESPRA_TEXT("“%1”不是这台电脑认识的时区（--time-zone），例如 China Standard Time。"), {chosenZone}));
    }
    const GuardFolderTaken taken = protectGuardFolder(folder);
    if (!taken.movedAside.empty())
        std::printf("%s\n",
                    translatedMessage(formatMessage(VESPRA_TEXT("文件夹“%1”是别的账户先建的：已整个移到“%2”，不会使用；"
                                                                "新建的文件夹只属于管理员和系统。"),
                                                    {pathText(folder), pathText(taken.movedAside)}))
                        .toUtf8()
                        .constData());
    for (const auto& file : taken.setAside)
        std::printf("%s\n",
                    translatedMessage(
                        formatMessage(VESPRA_TEXT("“%1”不是管理员的（可能是别的账户放进来的），已移开，不会使用。"),
                                      {pathText(file)}))
                        .toUtf8()
                        .constData());

    // What this administrator's account made before (an earlier install, where the policy makes
    // an administrator's files their own) becomes Administrators', which the guard (SYSTEM) trusts.
    std::error_code error;
    for (const wchar_t* name : {L"vespra.ini", L"set.db", L"set.db-wal", L"set.db-shm"})
        if (std::filesystem::exists(folder / name, error)) ownByAdministrators(folder / name);

    const std::filesystem::path settings = folder / L"vespra.ini";
    if (!std::filesystem::exists(settings, error)) {
        std::string text =
            "# The guard's settings (SYSTEM's and Administrators' alone): DbPassword keys set.db.\r\n"
            "# ShutdownCommand replaces %SystemRoot%\\System32\\shutdown.exe -s -f -t 0.\r\n"
            "# TimeZone is the zone the guard's day and allowed hours follow, whatever the system's is\r\n"
            "# (the installer's page chooses it).\r\n";
        // A store already there was keyed with the built-in key; a new one gets its own.
        if (!std::filesystem::exists(folder / L"set.db", error)) text += "DbPassword=" + randomDbPassword() + "\r\n";
        // A first install with no zone chosen (a silent one) takes the system's
        // as it is now, when it is a zone at all: any account may set the
        // system's key name, to a text of its own too.
        const std::string zone = chosenZone.empty() ? systemZoneKey() : chosenZone;
        if (isKnownZoneName(zone)) text += "TimeZone=" + zone + "\r\n";
        writeSettings(settings, text, true);
        ownByAdministrators(settings);
    } else if (!chosenZone.empty()) {
        // The parent's choice replaces the one kept; with none given, an
        // upgrade keeps what is there, and never takes the system's zone
        // (which a child's account may have set first).
        replaceSettings(settings, settingsWithTimeZone(settingsText(settings), chosenZone));
    }
    return settings;
}

}  // namespace vespra
