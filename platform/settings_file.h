// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vespra {

inline constexpr std::string_view DefaultDbPassword = "kestr_vy";

// vespra.ini beside the program: "Key=Value" lines, no section header.
struct ProgramSettings {
    std::string dbPassword{DefaultDbPassword};
    // The program, then its arguments.
#ifdef _WIN32
    std::vector<std::string> shutdownCommand{"shutdown.exe", "-s", "-t", "0"};
#else
    std::vector<std::string> shutdownCommand{"systemctl", "poweroff"};
#endif
    // Whether the file sets ShutdownCommand (the guard powers off through logind unless it does).
    bool shutdownCommandGiven = false;
    // The guard's: which logind session types count as a log-on (local
    // sessions of class user only; a remote one never counts).
    std::vector<std::string> countedSessionTypes{"x11", "wayland", "mir", "tty"};
    // The guard's: the password checks each account may ask for, at once,
    // then one every so many seconds, and in a day.
    int checkBurst = 20;
    int checkEverySeconds = 2;
    int checksPerDay = 1000;
    // The guard's: whether a locked session is left uncounted. On Windows only
    // the system locks a session; on Linux a session's own processes set its
    // lock hint, so a child could claim a lock while playing: off there.
#ifdef _WIN32
    bool pauseWhenLocked = true;
#else
    bool pauseWhenLocked = false;
#endif
    // The Windows guard's: whether a Remote Desktop session counts as the
    // account's log-on, as a session at the screen does (a parent may have
    // let the child in through Remote Desktop).
    bool countRemoteDesktop = true;
    // The Windows guard's: the zone its day and allowed hours follow (a
    // Windows zone key, "China Standard Time", or an IANA name), stored at
    // install; empty, the system's. Any account may change the system's zone
    // on Windows, and a restart would otherwise give a new day.
    std::string timeZone;
};

// Parses the text of the settings file. A malformed line or value throws
// VespraError naming the file, the line and the setting.
ProgramSettings parseSettings(std::string_view text, const std::string& fileName);

// Reads the file; a missing file means the defaults.
ProgramSettings loadSettings(const std::filesystem::path& file);

// The file's text as it stands (empty when it is missing), refused as
// loadSettings refuses it when too long or unreadable.
std::string settingsText(const std::filesystem::path& file);

// The text with TimeZone set to zone: every TimeZone line dropped, the other
// lines and comments kept as they were, and one TimeZone line at its end.
std::string settingsWithTimeZone(std::string_view text, std::string_view zone);

}  // namespace vespra
