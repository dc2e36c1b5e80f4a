// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vespra {

// What /proc tells of one process.
struct ProcessFacts {
    std::uint32_t uid = 0;
    // The account it was logged on as (pam_loginuid, at every log-on); none
    // for what systemd starts as a service.
    std::optional<std::uint32_t> loginUid;
    // Its control group, on the unified hierarchy.
    std::string cgroup;
};

// The account a process is a log-on of without logind's record of it: it
// runs as the account it was logged on as, neither in a session whose record
// logind keeps (`recorded`, session ids) nor in the account's own user
// manager. pam_systemd is optional in every log-on's PAM stack: a log-on
// that logind does not record (it was not answering, or /run was full) goes
// on without a session. root's are never one, as root's sessions are never
// counted; nor are the jobs of cron and at, whose PAM stacks set the login
// uid without a session, and for which nobody is at the machine.
std::optional<std::uint32_t> unrecordedAccount(const ProcessFacts& facts, const std::set<QString>& recorded);

// The path of the unified hierarchy's line ("0::/path") of /proc/PID/cgroup.
std::optional<std::string> unifiedCgroup(std::string_view text);
// /proc/PID/loginuid: none when it was never set.
std::optional<std::uint32_t> parseLoginUid(std::string_view text);
// /proc/PID/stat's start time, in clock ticks since the boot.
std::optional<std::uint64_t> parseStartTicks(std::string_view text);

// The log-ons that logind has no record of, looked for in /proc: each is
// counted as a session of its account, and ended by signals to its
// processes, as logind cannot be asked to end what it does not know.
class UnrecordedLogOns {
public:
    explicit UnrecordedLogOns(std::filesystem::path proc = "/proc");

    // Accounts with such a log-on now, each with its first process's start
    // (milliseconds since the epoch; 0 when it cannot be told).
    std::map<std::uint32_t, qint64> scan(const std::set<QString>& recorded) const;
    // Sends `signal` to each process of the account's unrecorded log-ons now,
    // through a pidfd opened before the process is checked again, so that no
    // other process that took its number is signalled. How many were sent.
    int signal(std::uint32_t account, int signal, const std::set<QString>& recorded) const;

    // The name such a log-on goes by among the counted sessions: never one of logind's.
    static QString idOf(std::uint32_t account);
    static std::optional<std::uint32_t> accountOf(const QString& id);

    static constexpr int ScanMs = 2000;

private:
    // One process's facts, read in the folder `at` (/proc): none when it is gone.
    static std::optional<ProcessFacts> factsOf(int at, int pid);
    std::filesystem::path proc_;
};

}  // namespace vespra
