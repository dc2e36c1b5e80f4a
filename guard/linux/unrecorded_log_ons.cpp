// SPDX-License-Identifier: GPL-3.0-or-later
#include "unrecorded_log_ons.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

#include "whole_number.h"

namespace vespra {
namespace {

constexpr std::string_view IdPrefix = "unrecorded-";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

// A small file of /proc, read whole up to `most` bytes: none when it cannot be.
std::optional<std::string> readAt(int dir, const std::string& path, std::size_t most) {
    const int fd = ::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string text(most, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0 || (got += std::size_t(n)) == text.size()) break;
    }
    ::close(fd);
    text.resize(got);
    return text;
}

// The real uid on /proc/PID/status's "Uid:" line (whether or not the process
// let itself be dumped, which moves its folder's owner to root).
std::optional<std::uint32_t> realUid(std::string_view status) {
    for (std::size_t at = 0; at < status.size();) {
        std::size_t end = status.find('\n', at);
        if (end == std::string_view::npos) end = status.size();
        std::string_view line = status.substr(at, end - at);
        if (line.substr(0, 4) == "Uid:") {
            line.remove_prefix(4);
            while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
            return wholeNumber<std::uint32_t>(line.substr(0, line.find_first_of("\t ")));
        }
        at = end + 1;
    }
    return std::nullopt;
}

// Through the system calls: glibc 2.36's <sys/pidfd.h> does not declare them for C++.
int openPidfd(int pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }
bool sendThrough(int pidfd, int signal) { return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0; }

qint64 msNow(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct ProcDir {
    DIR* dir = nullptr;
    explicit ProcDir(const std::filesystem::path& path) : dir(::opendir(path.c_str())) {}
    ~ProcDir() {
        if (dir) ::closedir(dir);
    }
};

}  // namespace

bool accountedFor(std::string_view cgroup, const std::set<QString>& recorded) {
    // /user.slice/user-UID.slice/ then the session's scope or the user manager.
    constexpr std::string_view Users = "/user.slice/user-";
    if (cgroup.substr(0, Users.size()) != Users) return false;
    std::string_view place = cgroup.substr(Users.size());
    const std::size_t sliceEnd = place.find(".slice/");
    if (sliceEnd == std::string_view::npos || place.substr(0, sliceEnd).find('/') != std::string_view::npos)
        return false;
    place.remove_prefix(sliceEnd + 7);
    const std::string_view unit = place.substr(0, place.find('/'));
    constexpr std::string_view Manager = "user@", Service = ".service", Scope = "session-", ScopeEnd = ".scope";
    if (unit.size() > Manager.size() + Service.size() && unit.substr(0, Manager.size()) == Manager &&
        unit.substr(unit.size() - Service.size()) == Service)
        return true;
    if (unit.size() <= Scope.size() + ScopeEnd.size() || unit.substr(0, Scope.size()) != Scope ||
        unit.substr(unit.size() - ScopeEnd.size()) != ScopeEnd)
        return false;
    const std::string_view id = unit.substr(Scope.size(), unit.size() - Scope.size() - ScopeEnd.size());
    return recorded.count(QString::fromUtf8(id.data(), qsizetype(id.size()))) != 0;
}

std::optional<std::uint32_t> unrecordedAccount(const ProcessFacts& facts, const std::set<QString>& recorded) {
    // The account logged on, whatever uid the process has taken since (a
    // subordinate uid of its own, a set-uid program): the login uid is set
    // once, at the log-on, and nothing the account runs can change it.
    if (!facts.loginUid || *facts.loginUid == 0) return std::nullopt;
    // root's processes are the administrator's, logged on as whoever started
    // them (sudo systemd-run, a container): never a log-on of the account.
    // The account's own log-on runs the account's processes beside them.
    if (facts.uid == 0) return std::nullopt;
    // The jobs that cron and at run as the account log on through PAM, and
    // never with a session: nobody is at the machine for them.
    for (std::string_view jobs :
         {"/system.slice/cron.service", "/system.slice/atd.service", "/system.slice/anacron.service"})
        if (facts.cgroup == jobs || facts.cgroup.rfind(std::string(jobs) + "/", 0) == 0) return std::nullopt;
    if (accountedFor(facts.cgroup, recorded)) return std::nullopt;
    return *facts.loginUid;
}

std::optional<std::string> unifiedCgroup(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.substr(0, 3) == "0::") return std::string(line.substr(3));
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parseLoginUid(std::string_view text) {
    const auto uid = wholeNumber<std::uint32_t>(trimmed(text));
    if (!uid || *uid == std::uint32_t(-1)) return std::nullopt;
    return uid;
}

std::optional<std::uint64_t> parseStartTicks(std::string_view text) {
    // The command's name, in parentheses, may hold anything: the fields follow its last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    // After the name: the state is field 3, the start time field 22.
    for (int field = 3; field <= 22; ++field) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) return wholeNumber<std::uint64_t>(trimmed(rest.substr(0, end)));
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

UnrecordedLogOns::UnrecordedLogOns(std::filesystem::path proc, std::optional<std::filesystem::path> cgroups)
    : proc_(std::move(proc)), cgroups_(std::move(cgroups)) {}

std::optional<std::filesystem::path> UnrecordedLogOns::unifiedRoot() {
    std::error_code error;
    for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
        if (std::filesystem::exists(std::string(root) + "/cgroup.procs", error)) return std::filesystem::path(root);
    return std::nullopt;
}

void UnrecordedLogOns::walk(int dir, const std::string& path, int depth, const std::set<QString>& recorded,
                            std::vector<std::vector<int>>& groups, int& folders) const {
    // Nothing in a recorded session or a user manager is read: however many
    // processes an account runs there, a pass costs no more.
    if (accountedFor(path + "/", recorded) || ++folders > MostFolders) return;
    if (const auto procs = readAt(dir, "cgroup.procs", MostProcsBytes); procs && !procs->empty()) {
        std::vector<int>& pids = groups.emplace_back();
        for (std::size_t at = 0; at < procs->size();) {
            const std::size_t end = std::min(procs->find('\n', at), procs->size());
            if (const auto pid = wholeNumber<int>(std::string_view(*procs).substr(at, end - at))) pids.push_back(*pid);
            at = end + 1;
        }
    }
    if (depth >= MostDepth) return;
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (entry->d_type != DT_DIR || entry->d_name[0] == '.') continue;
        const int below = ::openat(dir, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (below < 0) continue;
        walk(below, path + "/" + entry->d_name, depth + 1, recorded, groups, folders);
        ::close(below);
    }
    ::closedir(entries);
}

std::vector<std::vector<int>> UnrecordedLogOns::candidates(const std::set<QString>& recorded) const {
    std::vector<std::vector<int>> groups;
    if (cgroups_) {
        const int root = ::open(cgroups_->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root >= 0) {
            int folders = 0;
            walk(root, "", 0, recorded, groups, folders);
            ::close(root);
            return groups;
        }
    }
    // No unified hierarchy to read: every process is looked at, as one group.
    ProcDir dir(proc_);
    if (!dir.dir) return groups;
    std::vector<int>& pids = groups.emplace_back();
    while (const dirent* entry = ::readdir(dir.dir))
        if (const auto pid = wholeNumber<int>(entry->d_name)) pids.push_back(*pid);
    return groups;
}

QString UnrecordedLogOns::idOf(std::uint32_t account) {
    return QString::fromLatin1(IdPrefix.data(), qsizetype(IdPrefix.size())) + QString::number(account);
}

std::optional<std::uint32_t> UnrecordedLogOns::accountOf(const QString& id) {
    const std::string text = id.toStdString();
    if (std::string_view(text).substr(0, IdPrefix.size()) != IdPrefix) return std::nullopt;
    return wholeNumber<std::uint32_t>(std::string_view(text).substr(IdPrefix.size()));
}

std::optional<ProcessFacts> UnrecordedLogOns::factsOf(int at, int pid) {
    const std::string base = std::to_string(pid) + "/";
    // Most processes were not logged on as anyone (services): one small read tells.
    const auto loginText = readAt(at, base + "loginuid", 32);
    if (!loginText) return std::nullopt;
    ProcessFacts facts;
    facts.loginUid = parseLoginUid(*loginText);
    if (!facts.loginUid || *facts.loginUid == 0) return facts;
    const auto status = readAt(at, base + "status", 4096);
    const auto cgroup = readAt(at, base + "cgroup", 4096);
    const auto uid = status ? realUid(*status) : std::nullopt;
    auto path = cgroup ? unifiedCgroup(*cgroup) : std::nullopt;
    if (!uid || !path) return std::nullopt;
    facts.uid = *uid;
    facts.cgroup = std::move(*path);
    return facts;
}

std::map<std::uint32_t, qint64> UnrecordedLogOns::scan(const std::set<QString>& recorded) const {
    std::map<std::uint32_t, qint64> accounts;
    ProcDir dir(proc_);
    if (!dir.dir) return accounts;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const qint64 bootMs = msNow(CLOCK_REALTIME) - msNow(CLOCK_BOOTTIME);
    // A log-on is told by a few of its processes: however many an account
    // runs, a look reads no more of a control group once MostReadEach of its
    // processes were found to be log-ons (the rest are the system's).
    for (const std::vector<int>& group : candidates(recorded)) {
        std::size_t found = 0;
        for (const int candidate : group) {
            if (found == MostReadEach) break;
            const std::optional<int> pid = candidate;
            const auto facts = factsOf(::dirfd(dir.dir), *pid);
            if (!facts) continue;
            const auto account = unrecordedAccount(*facts, recorded);
            if (!account) continue;
            ++found;
            qint64 sinceMs = 0;
            const auto stat = readAt(::dirfd(dir.dir), std::to_string(*pid) + "/stat", 4096);
            if (const auto ticks = stat ? parseStartTicks(*stat) : std::nullopt; ticks && ticksPerSecond > 0)
                sinceMs = bootMs + qint64(*ticks * 1000 / std::uint64_t(ticksPerSecond));
            const auto [known, added] = accounts.emplace(*account, sinceMs);
            if (!added && sinceMs > 0 && (known->second == 0 || sinceMs < known->second)) known->second = sinceMs;
        }
    }
    return accounts;
}

int UnrecordedLogOns::pass(std::uint32_t account, const std::set<QString>& recorded, const std::set<int>& skip,
                           const std::function<void(int pid, int pidfd)>& act) const {
    int found = 0;
    ProcDir dir(proc_);
    if (!dir.dir) return found;
    for (const std::vector<int>& group : candidates(recorded))
        for (const int pid : group) {
            if (skip.count(pid)) continue;
            const auto before = factsOf(::dirfd(dir.dir), pid);
            if (!before || unrecordedAccount(*before, recorded) != account) continue;
            // Held from here, the number names this process or none: checked again
            // through it. One at a time, so that no number of processes runs the
            // guard out of descriptors.
            const int pidfd = openPidfd(pid);
            if (pidfd < 0) continue;
            const auto now = factsOf(::dirfd(dir.dir), pid);
            if (now && unrecordedAccount(*now, recorded) == account) {
                act(pid, pidfd);
                ++found;
            }
            ::close(pidfd);
        }
    return found;
}

int UnrecordedLogOns::signal(std::uint32_t account, int signal, const std::set<QString>& recorded) const {
    int sent = 0;
    const auto send = [&sent](int which) {
        return [&sent, which](int, int pidfd) { sent += sendThrough(pidfd, which) ? 1 : 0; };
    };
    if (signal != SIGKILL) {
        pass(account, recorded, {}, send(signal));
        return sent;
    }
    // A process that forks and exits at once is found under a new number at
    // each pass: each one found is stopped first (a stopped process forks no
    // more, and stays stopped without the guard holding it), pass after pass
    // until one finds none new; then every one is killed.
    std::set<int> stopped;
    for (int round = 0; round < MostKillPasses; ++round)
        if (pass(account, recorded, stopped, [&stopped](int pid, int pidfd) {
                if (sendThrough(pidfd, SIGSTOP)) stopped.insert(pid);
            }) == 0)
            break;
    pass(account, recorded, {}, send(SIGKILL));
    return sent;
}

}  // namespace vespra
