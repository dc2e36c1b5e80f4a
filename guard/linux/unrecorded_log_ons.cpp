// SPDX-License-Identifier: GPL-3.0-or-later
#include "unrecorded_log_ons.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdlib>

namespace vespra {
namespace {

constexpr std::string_view IdPrefix = "unrecorded-";

template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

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

// The real uid on /proc/PID/status's "Uid:" line.
std::optional<std::uint32_t> realUid(std::string_view status) {
    for (std::size_t at = 0; at < status.size();) {
        std::size_t end = status.find('\n', at);
        if (end == std::string_view::npos) end = status.size();
        std::string_view line = status.substr(at, end - at);
        if (line.substr(0, 4) == "Uid:") {
            line.remove_prefix(4);
            while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
            return number<std::uint32_t>(line.substr(0, line.find_first_of("\t ")));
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

std::optional<std::uint32_t> unrecordedAccount(const ProcessFacts& facts, const std::set<QString>& recorded) {
    if (!facts.loginUid || *facts.loginUid == 0 || *facts.loginUid != facts.uid) return std::nullopt;
    // The jobs that cron and at run as the account log on through PAM, and
    // never with a session: nobody is at the machine for them.
    for (std::string_view jobs :
         {"/system.slice/cron.service", "/system.slice/atd.service", "/system.slice/anacron.service"})
        if (facts.cgroup == jobs || facts.cgroup.rfind(std::string(jobs) + "/", 0) == 0) return std::nullopt;
    const std::string slice = "/user.slice/user-" + std::to_string(facts.uid) + ".slice/";
    std::string_view place = facts.cgroup;
    if (place.substr(0, slice.size()) == slice) {
        place.remove_prefix(slice.size());
        const std::string manager = "user@" + std::to_string(facts.uid) + ".service";
        if (place == manager || place.substr(0, manager.size() + 1) == manager + "/") return std::nullopt;
        constexpr std::string_view Scope = "session-", ScopeEnd = ".scope";
        if (place.substr(0, Scope.size()) == Scope) {
            std::string_view unit = place.substr(0, place.find('/'));
            if (unit.size() > Scope.size() + ScopeEnd.size() &&
                unit.substr(unit.size() - ScopeEnd.size()) == ScopeEnd) {
                unit = unit.substr(Scope.size(), unit.size() - Scope.size() - ScopeEnd.size());
                if (recorded.count(QString::fromUtf8(unit.data(), qsizetype(unit.size())))) return std::nullopt;
            }
        }
    }
    return facts.uid;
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
    const auto uid = number<std::uint32_t>(trimmed(text));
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
        if (field == 22) return number<std::uint64_t>(trimmed(rest.substr(0, end)));
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

UnrecordedLogOns::UnrecordedLogOns(std::filesystem::path proc) : proc_(std::move(proc)) {}

QString UnrecordedLogOns::idOf(std::uint32_t account) {
    return QString::fromLatin1(IdPrefix.data(), qsizetype(IdPrefix.size())) + QString::number(account);
}

std::optional<std::uint32_t> UnrecordedLogOns::accountOf(const QString& id) {
    const std::string text = id.toStdString();
    if (std::string_view(text).substr(0, IdPrefix.size()) != IdPrefix) return std::nullopt;
    return number<std::uint32_t>(std::string_view(text).substr(IdPrefix.size()));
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
    if (!status || !cgroup) return std::nullopt;
    const auto uid = realUid(*status);
    auto path = unifiedCgroup(*cgroup);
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
    while (const dirent* entry = ::readdir(dir.dir)) {
        const auto pid = number<int>(entry->d_name);
        if (!pid) continue;
        const auto facts = factsOf(::dirfd(dir.dir), *pid);
        if (!facts) continue;
        const auto account = unrecordedAccount(*facts, recorded);
        if (!account) continue;
        qint64 sinceMs = 0;
        const auto stat = readAt(::dirfd(dir.dir), std::to_string(*pid) + "/stat", 4096);
        if (const auto ticks = stat ? parseStartTicks(*stat) : std::nullopt; ticks && ticksPerSecond > 0)
            sinceMs = bootMs + qint64(*ticks * 1000 / std::uint64_t(ticksPerSecond));
        const auto [known, added] = accounts.emplace(*account, sinceMs);
        if (!added && sinceMs > 0 && (known->second == 0 || sinceMs < known->second)) known->second = sinceMs;
    }
    return accounts;
}

int UnrecordedLogOns::signal(std::uint32_t account, int signal, const std::set<QString>& recorded) const {
    int sent = 0;
    ProcDir dir(proc_);
    if (!dir.dir) return sent;
    while (const dirent* entry = ::readdir(dir.dir)) {
        const auto pid = number<int>(entry->d_name);
        if (!pid) continue;
        const auto before = factsOf(::dirfd(dir.dir), *pid);
        if (!before || unrecordedAccount(*before, recorded) != account) continue;
        // Held from here, the number names this process or none: checked again through it.
        const int pidfd = openPidfd(*pid);
        if (pidfd < 0) continue;
        const auto now = factsOf(::dirfd(dir.dir), *pid);
        if (now && unrecordedAccount(*now, recorded) == account && sendThrough(pidfd, signal)) ++sent;
        ::close(pidfd);
    }
    return sent;
}

}  // namespace vespra
