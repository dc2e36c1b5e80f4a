// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "unrecorded_log_ons.h"

namespace vespra::test {
namespace {

TEST(UnrecordedLogOns, OnlyALogOnOutsideLogindsRecordsAndTheUserManagerIsOne) {
    const std::set<QString> recorded{QStringLiteral("3"), QStringLiteral("c1")};
    const struct {
        const char* what;
        ProcessFacts facts;
        std::optional<std::uint32_t> account;
    } cases[] = {
        {"in a session logind keeps a record of", {1001, 1001, "/user.slice/user-1001.slice/session-3.scope"}, {}},
        {"below it", {1001, 1001, "/user.slice/user-1001.slice/session-3.scope/x"}, {}},
        {"in its user manager", {1001, 1001, "/user.slice/user-1001.slice/user@1001.service/app.slice/a.service"}, {}},
        {"a console log-on that pam_systemd could not record", {1001, 1001, "/system.slice/getty@tty2.service"}, 1001},
        {"one logind made a scope for but keeps no record of",
         {1001, 1001, "/user.slice/user-1001.slice/session-9.scope"},
         1001},
        {"in another account's recorded session: that session's",
         {1001, 1001, "/user.slice/user-1000.slice/session-3.scope"},
         {}},
        {"a unit named like the user manager", {1001, 1001, "/user.slice/user-1001.slice/user@1001.servicex"}, 1001},
        {"a slice named like an account's", {1001, 1001, "/user.slice/user-1001.slicex/session-3.scope"}, 1001},
        {"a job of the account's crontab", {1001, 1001, "/system.slice/cron.service"}, {}},
        {"a job of at", {1001, 1001, "/system.slice/atd.service"}, {}},
        {"a unit named like cron's", {1001, 1001, "/system.slice/cron.service-x"}, 1001},
        {"a service run as the account, never logged on",
         {1001, std::nullopt, "/system.slice/syncthing@child.service"},
         {}},
        // Whatever uid it runs as since: the log-on's account.
        {"its shell under a subordinate uid of its own", {100000, 1001, "/system.slice/getty@tty2.service"}, 1001},
        {"logged on as the parent", {1000, 1000, "/system.slice/ssh.service"}, 1000},
        {"root's, started from a parent's log-on (sudo systemd-run)", {0, 1000, "/system.slice/run-u7.scope"}, {}},
        {"root's own log-on", {0, 0, "/system.slice/getty@tty2.service"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(unrecordedAccount(c.facts, recorded), c.account) << c.what;
}

TEST(UnrecordedLogOns, ProcsTextsAreReadAsTheKernelWritesThem) {
    EXPECT_EQ(unifiedCgroup("1:name=systemd:/x\n0::/system.slice/a.service\n"), "/system.slice/a.service");
    EXPECT_EQ(unifiedCgroup("1:name=systemd:/x\n"), std::nullopt);
    EXPECT_EQ(parseLoginUid("1001"), 1001u);
    EXPECT_EQ(parseLoginUid("4294967295"), std::nullopt);  // never set
    EXPECT_EQ(parseLoginUid("10x"), std::nullopt);
    // A command's name of its owner's choosing, with spaces and parentheses, moves no field.
    const std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4242 20 21\n";
    EXPECT_EQ(parseStartTicks("77 (sleep)" + fields), 4242u);
    EXPECT_EQ(parseStartTicks("77 (a) 9 9 9 (b c)" + fields), 4242u);
    EXPECT_EQ(parseStartTicks("77 (cut) S 1 2"), std::nullopt);
}

// A /proc of a few processes (a number's folder with the files read), and
// the unified hierarchy's folders that list them.
class FakeProc {
public:
    // listedIn: where the control groups list it, when not where /proc says it is.
    void add(int pid, const std::string& loginUid, const std::string& cgroup, const std::string& listedIn = {},
             const std::string& uid = {}) {
        const std::string dir = root.path().toStdString() + "/" + std::to_string(pid);
        std::filesystem::create_directory(dir);
        std::ofstream(dir + "/loginuid") << loginUid;
        const std::string real = uid.empty() ? loginUid : uid;
        std::ofstream(dir + "/status") << "Name:\tsh\nUmask:\t0022\nUid:\t" << real << "\t" << real << "\t" << real
                                       << "\t" << real << "\n";
        std::ofstream(dir + "/cgroup") << "0::" << cgroup << "\n";
        list(pid, listedIn.empty() ? cgroup : listedIn);
        std::ofstream(dir + "/stat") << pid << " (sh) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 100 20\n";
    }
    // A process in a control group's cgroup.procs, whatever /proc says of it.
    void list(int pid, const std::string& cgroup) {
        const std::string dir = cgroups.path().toStdString() + cgroup;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/cgroup.procs", std::ios::app) << pid << "\n";
    }
    QTemporaryDir root, cgroups;
};

TEST(UnrecordedLogOns, EachAccountWithALogOnOutsideTheRecordsIsOneSessionOfIt) {
    FakeProc proc;
    proc.add(101, "1001", "/system.slice/getty@tty2.service");
    proc.add(102, "1001", "/system.slice/getty@tty2.service");
    proc.add(103, "1002", "/user.slice/user-1002.slice/session-3.scope");
    proc.add(104, "4294967295", "/system.slice/cron.service");
    std::filesystem::create_directory(proc.root.path().toStdString() + "/self");
    const UnrecordedLogOns logOns(proc.root.path().toStdString());
    const auto found = logOns.scan({QStringLiteral("3")});
    // Through the control groups, the same.
    const UnrecordedLogOns walked(proc.root.path().toStdString(), proc.cgroups.path().toStdString());
    const auto alike = walked.scan({QStringLiteral("3")});
    ASSERT_EQ(alike.size(), 1u);
    EXPECT_EQ(alike.begin()->first, 1001u);
    EXPECT_LE(std::abs(alike.begin()->second - found.begin()->second), 1000);  // the same start, read again
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, 1001u);
    EXPECT_GT(found.begin()->second, 0);  // from its processes' start

    const QString id = UnrecordedLogOns::idOf(1001);
    EXPECT_EQ(UnrecordedLogOns::accountOf(id), 1001u);
    for (const char* logind : {"3", "c1", "unrecorded-", "unrecorded-x", "unrecorded-1001 "})
        EXPECT_EQ(UnrecordedLogOns::accountOf(QString::fromLatin1(logind)), std::nullopt) << logind;
}

TEST(UnrecordedLogOns, NothingInARecordedSessionOrAUserManagerIsRead) {
    FakeProc proc;
    // Listed in a recorded session's scope and a user manager: never read, whatever /proc would say.
    proc.add(201, "1001", "/system.slice/getty@tty2.service", "/user.slice/user-1001.slice/session-3.scope");
    proc.add(202, "1002", "/system.slice/getty@tty3.service",
             "/user.slice/user-1002.slice/user@1002.service/app.slice");
    const UnrecordedLogOns walked(proc.root.path().toStdString(), proc.cgroups.path().toStdString());
    EXPECT_TRUE(walked.scan({QStringLiteral("3")}).empty());
    // Where the session has no record, its scope is read.
    EXPECT_EQ(walked.scan({}).count(1001), 1u);
}

TEST(UnrecordedLogOns, ALogOnBehindManyOfTheSystemsProcessesIsFound) {
    // Three hundred of root's in one control group first (an administrator's), then the child's shell.
    FakeProc proc;
    for (int pid = 1000; pid < 1300; ++pid) proc.add(pid, "1000", "/system.slice/ssh.service", {}, "0");
    proc.add(2000, "1001", "/system.slice/ssh.service");
    const UnrecordedLogOns walked(proc.root.path().toStdString(), proc.cgroups.path().toStdString());
    const auto found = walked.scan({});
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(found.count(1001), 1u);
}

TEST(UnrecordedLogOns, MoreProcessesThanDescriptorsAreAllKilled) {
    // A hundred real processes of one log-on, and room for a few dozen descriptors.
    std::vector<pid_t> pids;
    FakeProc proc;
    for (int i = 0; i < 100; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
        pids.push_back(pid);
        proc.add(pid, "1001", "/system.slice/getty@tty2.service");
    }
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    rlimit few = before;
    few.rlim_cur = 40;
    ::setrlimit(RLIMIT_NOFILE, &few);
    const UnrecordedLogOns logOns(proc.root.path().toStdString(), proc.cgroups.path().toStdString());
    const int sent = logOns.signal(1001, SIGKILL, {});
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(sent, 100);
    for (const pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << pid;
    }
}

TEST(UnrecordedLogOns, OnlyTheAccountsUnrecordedProcessesAreSignalled) {
    // Two real processes, each described by the fake /proc as it pleases.
    const auto start = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
        return pid;
    };
    const pid_t unrecorded = start(), recorded = start(), killed = start();
    FakeProc proc;
    proc.add(unrecorded, "1001", "/system.slice/getty@tty2.service");
    proc.add(recorded, "1001", "/user.slice/user-1001.slice/session-3.scope");
    proc.add(killed, "1002", "/system.slice/getty@tty3.service");
    const UnrecordedLogOns logOns(proc.root.path().toStdString());

    EXPECT_EQ(logOns.signal(1003, SIGTERM, {QStringLiteral("3")}), 0);
    EXPECT_EQ(logOns.signal(1001, SIGTERM, {QStringLiteral("3")}), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(unrecorded, &status, 0), unrecorded);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // SIGKILL: stopped first, then killed.
    EXPECT_EQ(logOns.signal(1002, SIGKILL, {QStringLiteral("3")}), 1);
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(::waitpid(recorded, &status, WNOHANG), 0);  // still running
    ::kill(recorded, SIGKILL);
    ::waitpid(recorded, &status, 0);
}

}  // namespace
}  // namespace vespra::test
