// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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
// What a window is told of its own account (Mine, AccountChanged) when the
// guard keeps a family and does not list the account: it counts on the
// machine's row, and at zero its sessions end while anyone else still has
// time (the machine is powered off only when no one has).
inline constexpr const char* UnlistedKind = "unlisted";

// The account that names the machine's row (table 设置) in Grant and Accounts.
inline constexpr std::uint32_t MachineAccount = 0xffffffffu;

enum class Kind { Property, Signal, Method };

// The longest text each kind of argument may be, in characters: a password is
// at most 64 digits; an allowance "mm:ss"; an account's kind "limited";
// a week's allowances seven "1440:00" and its allowed hours seven days of
// at most six stretches "HH:MM-HH:MM" each, by spaces, the days by commas.
// A longer one is refused unread, before the caller is looked up or
// anything is parsed.
inline constexpr std::size_t LongestPassword = 64;
inline constexpr std::size_t LongestAllowance = 5;
inline constexpr std::size_t LongestKind = 16;
inline constexpr std::size_t LongestWeekAllowances = 7 * 7 + 6;
inline constexpr std::size_t MostStretchesADay = 6;
inline constexpr std::size_t LongestWeekHours = 7 * (MostStretchesADay * 12 - 1) + 6;

inline constexpr std::size_t MostArguments = 5;

struct Member {
    Kind kind;
    std::string_view name;
    // D-Bus signatures: a property's type; a signal's arguments; a method's in and out.
    std::string_view in;
    std::string_view out;
    // A method's in arguments by position: a text's longest size, 0 for a number.
    std::array<std::size_t, MostArguments> longest{};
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
    {Kind::Method, "Pause", "s", "b", {LongestPassword}},
    {Kind::Method, "CheckPassword", "s", "b", {LongestPassword}},
    {Kind::Method, "SaveSettings", "ssss", "s", {LongestPassword, LongestAllowance, LongestPassword, LongestPassword}},
    {Kind::Method, "Authorize", "", "b"},
    {Kind::Signal, "AccountChanged", "ssbbs", ""},
    {Kind::Signal, "AccountShowWindow", "", ""},
    {Kind::Method, "Mine", "", "ssbbs"},
    {Kind::Method, "Accounts", "s", "aa{sv}", {LongestPassword}},
    {Kind::Method,
     "SetAccount",
     "susss",
     "s",
     {LongestPassword, 0, LongestKind, LongestWeekAllowances, LongestWeekHours}},
    {Kind::Method, "Grant", "suu", "s", {LongestPassword}},
    {Kind::Method, "SetLeft", "suu", "s", {LongestPassword}},
    {Kind::Method, "TakeBack", "suu", "s", {LongestPassword}},
    {Kind::Method, "History", "sui", "aa{sv}", {LongestPassword}},
};

inline constexpr const Member* method(std::string_view name) {
    for (const Member& member : Members)
        if (member.kind == Kind::Method && member.name == name) return &member;
    return nullptr;
}

// How long the complete type at the start of a D-Bus signature is.
constexpr std::size_t completeType(std::string_view signature) {
    if (signature.empty()) return 0;
    if (signature[0] == 'a') return 1 + completeType(signature.substr(1));
    const char open = signature[0] == '{' ? '{' : signature[0] == '(' ? '(' : 0;
    if (!open) return 1;
    const char close = open == '{' ? '}' : ')';
    int depth = 0;
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (signature[i] == open) ++depth;
        if (signature[i] == close && --depth == 0) return i + 1;
    }
    return signature.size();
}

// Whether the method answers with several out arguments, which travel as
// one list where a call has one value (the socket's and the pipe's frames).
constexpr bool answersSeveral(std::string_view name) {
    // Read from the table itself: a pointer into it is no constant under the sanitizers.
    for (const Member& member : Members)
        if (member.kind == Kind::Method && member.name == name) return completeType(member.out) < member.out.size();
    return false;
}

static_assert(answersSeveral("Mine") && !answersSeveral("Accounts") && !answersSeveral("Pause"));

// Whether each text argument of the method is within its size, given the
// sizes in order (a number's as 0): false for a method not in the table.
constexpr bool withinLimits(std::string_view name, std::initializer_list<std::size_t> sizes) {
    const Member* found = method(name);
    if (!found || sizes.size() > MostArguments) return false;
    std::size_t position = 0;
    for (std::size_t size : sizes)
        if (size > found->longest[position++]) return false;
    return true;
}

// The longest text any argument may be.
inline constexpr std::size_t LongestArgument = [] {
    std::size_t longest = 0;
    for (const Member& member : Members)
        for (std::size_t size : member.longest) longest = size > longest ? size : longest;
    return longest;
}();
// The longest a call's text arguments may be together, in characters.
inline constexpr std::size_t LongestCallArguments = [] {
    std::size_t longest = 0;
    for (const Member& member : Members) {
        std::size_t sum = 0;
        for (std::size_t size : member.longest) sum += size;
        longest = sum > longest ? sum : longest;
    }
    return longest;
}();
// One framed message on the pipe, whole: the biggest call (its arguments at
// their longest, each character escaped) fits; a bigger one ends the connection.
inline constexpr std::uint32_t LongestMessage = 4096;
// One message from the guard, whole: a year of use (History) fits.
inline constexpr std::uint32_t LongestAnswer = 64 * 1024;
// What a window may leave unread before its connection is ended: a window
// that reads nothing cannot make the guard hold its messages without end.
inline constexpr std::size_t MostUnread = 256 * 1024;

}  // namespace vespra::contract
