// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the guard offers its windows, whatever carries it (the system bus on
// Linux, a named pipe on Windows): the members of org.vespra.Guard.xml beside
// this file, with their D-Bus signatures, the size limits of their arguments
// and the errors they answer with. The contract test holds this table and the
// XML to each other, so that a member added to one is added to both.
namespace vespra::contract {

inline constexpr const char* ServiceName = "org.vespra.Guard";
inline constexpr const char* ObjectPath = "/org/vespra/Guard";
inline constexpr const char* Interface = "org.vespra.Guard";
// The Windows transport: one pipe, for the interactive users of this machine.
inline constexpr const wchar_t* PipeName = L"\\\\.\\pipe\\org.vespra.Guard";
// The Windows service the pipe's server must be.
inline constexpr const wchar_t* WindowsServiceName = L"vespra-guard";

inline constexpr const char* InvalidArgumentError = "org.vespra.Guard.Error.InvalidArgument";
inline constexpr const char* TooManyChecksError = "org.vespra.Guard.Error.TooManyChecks";
inline constexpr const char* FailedError = "org.vespra.Guard.Error.Failed";
inline constexpr const char* NotAllowedError = "org.vespra.Guard.Error.NotAllowed";

// The kinds of account: "limited", "exempt", and an account not listed,
// counted on the machine's row.
inline constexpr const char* MachineKind = "machine";

// The account that names the machine's row (table 设置) in Grant and Accounts.
inline constexpr std::uint32_t MachineAccount = 0xffffffffu;

enum class Kind { Property, Signal, Method };

struct Member {
    Kind kind;
    std::string_view name;
    // D-Bus signatures: a property's type; a signal's arguments; a method's in and out.
    std::string_view in;
    std::string_view out;
};

inline constexpr Member Members[] = {
    {Kind::Property, "Display", "s", ""},
    {Kind::Property, "StartEnabled", "b", ""},
    {Kind::Property, "Counting", "b", ""},
    {Kind::Property, "TrayHint", "s", ""},
    {Kind::Property, "Allowance", "s", ""},
    {Kind::Property, "Reports", "as", ""},
    {Kind::Signal, "Changed", "sbbs", ""},
    {Kind::Signal, "ShowWindow", "", ""},
    {Kind::Signal, "Report", "s", ""},
    {Kind::Method, "Start", "", ""},
    {Kind::Method, "Pause", "s", "b"},
    {Kind::Method, "CheckPassword", "s", "b"},
    {Kind::Method, "SaveSettings", "ssss", "s"},
    {Kind::Method, "Authorize", "", "b"},
    {Kind::Signal, "AccountChanged", "ssbbs", ""},
    {Kind::Signal, "AccountShowWindow", "", ""},
    {Kind::Method, "Mine", "", "ssbbs"},
    {Kind::Method, "Accounts", "s", "aa{sv}"},
    {Kind::Method, "SetAccount", "susss", "s"},
    {Kind::Method, "Grant", "suu", "s"},
    {Kind::Method, "History", "sui", "aa{sv}"},
};

inline constexpr const Member* method(std::string_view name) {
    for (const Member& member : Members)
        if (member.kind == Kind::Method && member.name == name) return &member;
    return nullptr;
}

// The longest text any argument may be: a password is at most 64 digits,
// an allowance five characters, a week's allowed hours 83. A longer one is
// refused unread.
inline constexpr std::size_t LongestArgument = 96;
// One framed message on the pipe, whole: the biggest call (four arguments at
// their longest) fits many times over; a bigger one ends the connection.
inline constexpr std::uint32_t LongestMessage = 4096;
// One message from the guard, whole: a year of use (History) fits.
inline constexpr std::uint32_t LongestAnswer = 64 * 1024;
// What a window may leave unread before its connection is ended: a window
// that reads nothing cannot make the guard hold its messages without end.
inline constexpr std::size_t MostUnread = 256 * 1024;

}  // namespace vespra::contract
