// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vespra {

// What /proc tells of one process.
struct ProcessFacts {
    // Its real uid.
    std::uint32_t uid = 0;
    // The account it was logged on as (pam_loginuid, at every log-on); none
    // for what systemd starts as a service.
    std::optional<std::uint32_t> loginUid;
    // Its control group, on the unified hierarchy.
    std::string cgroup;
};

// Whether a control group is one that logind's records account for: a
// session's scope whose record logind keeps (`recorded`, session ids), or a
// user manager, each with all below it.
bool accountedFor(std::string_view cgroup, const std::set<QString>& recorded);

// The account a process is a log-on of without logind's record of it: the
// account it was logged on as (whatever uid it runs as since), when its
// control group is not accounted for. pam_systemd is optional in every
// log-on's PAM stack: a log-on that logind does not record (it was not
// answering, or /run was full) goes on without a session. root's log-ons
// are never one, as root's sessions are never counted, nor are root's
// processes (an administrator's sudo or container, logged on as the
// administrator); nor are the jobs of cron and at, whose PAM stacks set the
// login uid without a session, and for which nobody is at the machine.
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
    // cgroups: the unified hierarchy's root (unifiedRoot), where the
    // processes outside the records are found without reading every process;
    // without it, every process in /proc is looked at.
    explicit UnrecordedLogOns(std::filesystem::path proc = "/proc",
                              std::optional<std::filesystem::path> cgroups = std::nullopt);
    // /sys/fs/cgroup, or its unified folder on a hybrid boot; none when neither is there.
    static std::optional<std::filesystem::path> unifiedRoot();

    // Accounts with such a log-on now, each with its first process's start
    // (milliseconds since the epoch; 0 when it cannot be told).
    std::map<std::uint32_t, qint64> scan(const std::set<QString>& recorded) const;
    // Sends `signal` to each process of the account's unrecorded log-ons now,
    // through a pidfd opened before the process is checked again, so that no
    // other process that took its number is signalled; SIGKILL after
    // stopping each one, until a pass finds none new. How many were sent.
    int signal(std::uint32_t account, int signal, const std::set<QString>& recorded) const;

    // The name such a log-on goes by among the counted sessions: never one of logind's.
    static QString idOf(std::uint32_t account);
    static std::optional<std::uint32_t> accountOf(const QString& id);

    static constexpr int ScanMs = 2000;
    // SIGKILL's passes of stopping.
    static constexpr int MostKillPasses = 64;
    // A look reads no more of a control group once this many of its
    // processes were found to be log-ons (an end reads all).
    static constexpr std::size_t MostReadEach = 256;

    // The walk's bounds: folders, depth, and the bytes of one cgroup.procs.
    static constexpr int MostFolders = 20000;
    static constexpr int MostDepth = 32;
    static constexpr std::size_t MostProcsBytes = 1 << 20;

private:
    // The processes in control groups that are not accounted for, a list for each group.
    std::vector<std::vector<int>> candidates(const std::set<QString>& recorded) const;
    void walk(int dir, const std::string& path, int depth, const std::set<QString>& recorded,
              std::vector<std::vector<int>>& groups, int& folders) const;
    // Each of the account's unrecorded processes now but those in `skip`,
    // acted on through a pidfd held for that moment; how many.
    int pass(std::uint32_t account, const std::set<QString>& recorded, const std::set<int>& skip,
             const std::function<void(int pid, int pidfd)>& act) const;
    // One process's facts, read in the folder `at` (/proc): none when it is gone.
    static std::optional<ProcessFacts> factsOf(int at, int pid);
    std::filesystem::path proc_;
    std::optional<std::filesystem::path> cgroups_;
};

}  // namespace vespra
